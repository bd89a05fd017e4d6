import type { Clock } from '../store/clock';

/** Lets every promise chain that is ready run to its end (replies of the fake bridge included). */
export async function settle(): Promise<void> {
  for (let i = 0; i < 3; i += 1) await new Promise<void>((resolve) => setTimeout(resolve, 0));
}

export interface ManualClock extends Clock {
  /** Moves time on by `ms`, firing each timer that falls due, in order, and settling after each. */
  advance(ms: number): Promise<void>;
  /** Sets the current time without firing anything. */
  set(ms: number): void;
  /** How many timers are pending. */
  pendingTimers(): number;
  /** Frames are painted only when `paintFrame` says so, from now on. */
  holdFrames(): void;
  /** Paints one frame: runs every task waiting for it, then settles. */
  paintFrame(): Promise<void>;
}

/**
 * A clock that stands still until a test moves it. Its timers are its own, so the page's
 * promises still settle on the real event loop while the store's delays wait for `advance`.
 * Its frames are painted at once (in a task of their own, which `settle` waits for) unless a
 * test holds them.
 */
export function createManualClock(start: number): ManualClock {
  let now = start;
  let nextId = 1;
  const timers = new Map<number, { at: number; callback: () => void }>();
  let framesHeld = false;
  let waitingForFrame: (() => void)[] = [];
  return {
    now: () => now,
    afterNextFrame(task) {
      if (framesHeld) waitingForFrame.push(task);
      else setTimeout(task, 0);
    },
    holdFrames() {
      framesHeld = true;
    },
    async paintFrame() {
      const due = waitingForFrame;
      waitingForFrame = [];
      for (const task of due) task();
      await settle();
    },
    setTimeout(callback, delayMs) {
      const id = nextId++;
      timers.set(id, { at: now + Math.max(0, delayMs), callback });
      return id;
    },
    clearTimeout(handle) {
      timers.delete(handle as number);
    },
    set(ms) {
      now = ms;
    },
    pendingTimers: () => timers.size,
    async advance(ms) {
      const target = now + ms;
      for (;;) {
        let dueId = -1;
        let dueAt = Number.POSITIVE_INFINITY;
        for (const [id, timer] of timers) {
          if (timer.at <= target && timer.at < dueAt) {
            dueId = id;
            dueAt = timer.at;
          }
        }
        if (dueId < 0) break;
        const timer = timers.get(dueId)!;
        timers.delete(dueId);
        now = timer.at;
        timer.callback();
        await settle();
      }
      now = target;
      await settle();
    },
  };
}
