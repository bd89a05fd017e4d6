/** What every group of actions is built from: the store's setter and getter and its runtime. */
import type { Clock, TimerHandle } from './clock';
import type { AppState, AppStateStore } from './types';

export type SetState = (partial: Partial<AppState>) => void;
export type GetState = () => AppStateStore;

/** Page-wide values that live beside the store rather than in it. */
export interface StoreRuntime {
  clock: Clock;
  /** While the clock is before this time, green and gray texts through the hold are held back. */
  statusHoldUntil: number;
  /** The pending autosave timer. */
  autosaveTimer: TimerHandle | null;
  /** The running autosave loop, which others can wait for. */
  runningSave: Promise<void> | null;
  /** Another autosave pass is due. */
  autosavePending: boolean;
  /** The week the rows in `rows` were loaded from; saves go only to this week, and only while shown. */
  rowsWeek: string;
}

export interface SliceContext {
  set: SetState;
  get: GetState;
  runtime: StoreRuntime;
}

export function createRuntime(clock: Clock, rowsWeek: string): StoreRuntime {
  return { clock, statusHoldUntil: 0, autosaveTimer: null, runningSave: null, autosavePending: false, rowsWeek };
}
