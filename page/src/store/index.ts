/**
 * The page's one global state store, built from its groups of actions. Views read it through
 * `useAppStore` with selectors and change it only through its actions; code outside views uses
 * `useAppStore.getState()`.
 */
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { createAppSlice, initialAppState } from './appSlice';
import { createBillingSlice } from './billingSlice';
import { systemClock, type Clock } from './clock';
import { createExportSlice } from './exportSlice';
import { createPendingEdits, type PendingEdits } from './pendingEdits';
import { createRecordsSlice } from './recordsSlice';
import { applyStatusUpdate as applyWithContext, type StatusUpdate } from './status';
import type { AppStateStore, SliceContext, StoreRuntime } from './types';
import { createWeekFunctions, createWeekSlice } from './weekSlice';

/** A store with the helpers that reach its runtime. */
interface AppStore {
  useAppStore: UseBoundStore<StoreApi<AppStateStore>>;
  /** Merges a status update under the green hold (see the status line's rules). */
  applyStatusUpdate(update: StatusUpdate, holdMs?: number): void;
  /**
   * Edits a view shows at once and hands to the store after the next frame (see
   * `PendingEdits`); every action hands them over before it reads the store.
   */
  pendingEdits: PendingEdits;
  /**
   * Back to the initial state with a fresh runtime (no timer, no hold, no running save, no
   * waiting edit), on the given clock. For tests; the page itself starts once.
   */
  resetAppStore(clock?: Clock): void;
}

/** No hold, no timer, no running save; the rows are those of `rowsWeek`. */
function freshRuntime(clock: Clock, rowsWeek: string): StoreRuntime {
  return {
    clock,
    statusHoldUntil: 0,
    autosaveTimer: null,
    autosaveStart: null,
    runningSave: null,
    autosavePending: false,
    rowsWeek,
  };
}

/**
 * Builds a store on `clock`: its runtime, the context that every group of actions is built
 * from, the week functions that the week, export and records actions share, and the groups
 * themselves. The context reaches the store only once it exists, when an action runs.
 */
function createAppStore(clock: Clock = systemClock): AppStore {
  const initial = initialAppState(new Date(clock.now()));
  const runtime = freshRuntime(clock, initial.weekStart);
  const pendingEdits = createPendingEdits();
  const ctx: SliceContext = {
    // What an action reads or replaces already holds every edit that a view has shown.
    set: (partial) => {
      pendingEdits.flushAll();
      store.setState(partial);
    },
    get: () => {
      pendingEdits.flushAll();
      return store.getState();
    },
    runtime,
  };
  const week = createWeekFunctions(ctx);
  const store = create<AppStateStore>()(() => ({
    ...initial,
    ...createAppSlice(ctx),
    ...createWeekSlice(ctx, week),
    ...createBillingSlice(ctx),
    ...createExportSlice(ctx, week),
    ...createRecordsSlice(ctx, week),
  }));

  return {
    useAppStore: store,
    applyStatusUpdate: (update, holdMs = 0) => applyWithContext(ctx, update, holdMs),
    pendingEdits,
    resetAppStore(next = systemClock) {
      pendingEdits.clear();
      if (runtime.autosaveTimer !== null) runtime.clock.clearTimeout(runtime.autosaveTimer);
      const state = initialAppState(new Date(next.now()));
      Object.assign(runtime, freshRuntime(next, state.weekStart));
      store.setState(state);
    },
  };
}

const appStore = createAppStore();

/** The page's one store. */
export const useAppStore = appStore.useAppStore;
export const { applyStatusUpdate, resetAppStore, pendingEdits } = appStore;

export { persistViewPrefs, needsOnboarding, fallbackVersion, startupUpdateWaitMs, initialAppState } from './appSlice';
export { copyRows, rowsEqual, clientProjects, projectTaken, firstFreeProject, earliestBillingMonth } from './rows';
export { useEqualSelector, lastCall, sameList } from './equality';
export type { Clock } from './clock';
export type { PendingEdits } from './pendingEdits';
export type { StatusUpdate } from './status';
export * from './types';
