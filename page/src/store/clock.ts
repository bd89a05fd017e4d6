/**
 * The store's time: the current instant, its timers and the page's frames. Tests hand the store
 * their own clock so the autosave delay and the status hold can be stepped without waiting.
 */
export type TimerHandle = unknown;

/** Runs `task` in a task of its own after the next frame has been painted. */
export type AfterNextFrame = (task: () => void) => void;

/**
 * How long a task waits for a frame at most. A hidden or minimised window draws no frames at all,
 * and a key typed or an autosave due just before the window went away must not wait for it to be
 * shown again.
 */
export const frameWaitLimitMs = 100;

/**
 * A frame callback posts a message to itself: the web view delivers it once the frame's layout
 * and painting are done. (A timer set from the frame callback may fire before them, and would
 * add the store's work to the frame it was meant to leave alone.) Without a frame within
 * `frameWaitLimitMs` the task runs anyway, once.
 */
export const afterNextFrame: AfterNextFrame = (task) => {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    globalThis.clearTimeout(limit);
    task();
  };
  const limit = globalThis.setTimeout(once, frameWaitLimitMs);
  const post = () => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      once();
    };
    channel.port2.postMessage(null);
  };
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(post);
  else post();
};

export interface Clock {
  /** Milliseconds since 1970. */
  now(): number;
  setTimeout(callback: () => void, delayMs: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
  /** Work that must not delay the frame a key is waiting for goes after it. */
  afterNextFrame: AfterNextFrame;
}

/** The environment's clock; looked up on each call so test doubles of the globals apply too. */
export const systemClock: Clock = {
  now: () => Date.now(),
  setTimeout: (callback, delayMs) => globalThis.setTimeout(callback, delayMs),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof globalThis.setTimeout>),
  afterNextFrame,
};
