/**
 * The page's one global state store, built from its groups of actions. Views read it through
 * `useAppStore` with selectors and change it only through its actions; code outside views uses
 * `useAppStore.getState()`.
 */
import { create } from 'zustand';
import { createAppSlice, initialAppState } from './appSlice';
import { createBillingSlice } from './billingSlice';
import { systemClock, type Clock } from './clock';
import { createRuntime, type SliceContext } from './context';
import { applyStatusUpdate as applyWithContext, type StatusUpdate } from './status';
import { createExportSlice } from './exportSlice';
import { createRecordsSlice } from './recordsSlice';
import type { AppStateStore } from './types';
import { createWeekFunctions, createWeekSlice, type WeekFunctions } from './weekSlice';

const initial = initialAppState();
const runtime = createRuntime(systemClock, initial.weekStart);
let weekFunctions: WeekFunctions;
let context: SliceContext;

export const useAppStore = create<AppStateStore>()((set, get) => {
  const ctx: SliceContext = { set, get, runtime };
  context = ctx;
  weekFunctions = createWeekFunctions(ctx);
  return {
    ...initial,
    ...createAppSlice(ctx),
    ...createWeekSlice(ctx, weekFunctions),
    ...createBillingSlice(ctx),
    ...createExportSlice(ctx, weekFunctions),
    ...createRecordsSlice(ctx, weekFunctions),
  };
});

/** Saves unsaved grid edits first; true to go on, false when the save failed. */
export const flushPendingSave = (): Promise<boolean> => weekFunctions.flushPendingSave();

/**
 * Runs `record.action` at once without unsaved edits, after saving them with autosave on, or
 * asks through the unsaved-changes dialog with autosave off.
 */
export const guardUnsavedChanges: WeekFunctions['guardUnsavedChanges'] = (record) =>
  weekFunctions.guardUnsavedChanges(record);

/**
 * Back to the initial state with a fresh runtime (no timer, no hold, no running save), on the
 * given clock. For tests; the page itself starts once.
 */
export function resetAppStore(clock: Clock = systemClock): void {
  if (runtime.autosaveTimer !== null) runtime.clock.clearTimeout(runtime.autosaveTimer);
  const state = initialAppState(new Date(clock.now()));
  Object.assign(runtime, createRuntime(clock, state.weekStart));
  useAppStore.setState(state);
}

export { persistViewPrefs, needsOnboarding, fallbackVersion, startupUpdateWaitMs, initialAppState } from './appSlice';
/** Merges a status update under the green hold (see the status line's rules). */
export const applyStatusUpdate = (update: StatusUpdate, holdMs = 0): void => applyWithContext(context, update, holdMs);
export { copyRows, rowsEqual, clientProjects, projectTaken, firstFreeProject, earliestBillingMonth } from './rows';
export { useEqualSelector, lastCall, sameList } from './equality';
export type { Clock } from './clock';
export type { StatusUpdate } from './status';
export * from './types';
