/**
 * Edits that a view shows at once and hands to the store a moment later. A day cell of the grid
 * shows a typed key in the very next frame from its own field; the store takes the text in a
 * task after that frame, and the row total, the footer totals, the burn cards and the unsaved
 * state follow in the frame after. One key holds one waiting edit at a time: a view that defers
 * again before the task replaces it, and an edit that must keep every step (the day cell's texts,
 * each an undo step) gathers them itself and hands them all over when it runs.
 *
 * Nothing may read or replace the rows while an edit waits: the store's actions read and write
 * their state through a getter and a setter that first hand over every waiting edit, so no
 * action works on rows that lack a key the user has already seen, and no waiting edit lands on
 * rows that an action has replaced (another week, a removed row).
 */
import { afterNextFrame, type AfterNextFrame } from './clock';

export interface PendingEdits {
  /**
   * Queues `apply` under `key` for the task after the next frame; an edit already waiting under
   * that key is replaced (it keeps its place in the order).
   */
  defer(key: string, apply: () => void): void;
  /** Hands over the edit waiting under `key` now, if there is one. */
  flush(key: string): void;
  /** Hands over every waiting edit now, in the order they were first queued. */
  flushAll(): void;
  /** Forgets the edit waiting under `key`, if there is one, without handing it over. */
  drop(key: string): void;
  /** Drops every waiting edit unapplied. */
  clear(): void;
}

export function createPendingEdits(schedule: AfterNextFrame = afterNextFrame): PendingEdits {
  const waiting = new Map<string, () => void>();
  let scheduled = false;

  const edits: PendingEdits = {
    defer(key, apply) {
      waiting.set(key, apply);
      if (scheduled) return;
      scheduled = true;
      schedule(() => {
        scheduled = false;
        edits.flushAll();
      });
    },

    flush(key) {
      const apply = waiting.get(key);
      if (!apply) return;
      waiting.delete(key);
      apply();
    },

    flushAll() {
      if (waiting.size === 0) return;
      // Taken out first: an edit's action reads the store, which hands over what still waits.
      const due = [...waiting.values()];
      waiting.clear();
      for (const apply of due) apply();
    },

    drop(key) {
      waiting.delete(key);
    },

    clear() {
      waiting.clear();
    },
  };
  return edits;
}
