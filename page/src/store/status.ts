/** The status line's two ways of setting a text: directly, and under the green hold. */
import type { AppState, SliceContext, StatusColor } from './types';

export type StatusUpdate = Partial<AppState> & { status?: string; statusColor?: StatusColor };

/**
 * Sets a text directly, with any other fields, so it shows at once. It also ends a running
 * green hold: otherwise a stale green text could come back over this newer one.
 */
export function setStatus(ctx: SliceContext, status: string, statusColor: StatusColor, fields: Partial<AppState> = {}): void {
  ctx.runtime.statusHoldUntil = 0;
  ctx.set({ ...fields, status, statusColor });
}

/**
 * Merges an update under the hold: while a green hold runs, the update's green or gray text is
 * dropped (its other fields still apply) and the hold is not extended; yellow and red always
 * show. A green text given a hold time starts a hold of that length.
 */
export function applyStatusUpdate(ctx: SliceContext, update: StatusUpdate, holdMs = 0): void {
  const { runtime } = ctx;
  const now = runtime.clock.now();
  const color = update.statusColor;
  if (update.status && color && color !== 'red' && color !== 'yellow' && now < runtime.statusHoldUntil) {
    const rest: StatusUpdate = { ...update };
    delete rest.status;
    delete rest.statusColor;
    ctx.set(rest);
    return;
  }
  ctx.set(update);
  if (update.status && color === 'green' && holdMs > 0) runtime.statusHoldUntil = now + holdMs;
}
