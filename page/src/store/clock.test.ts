import { afterEach, describe, expect, it, vi } from 'vitest';
import { afterNextFrame, frameWaitLimitMs } from './clock';

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

describe('afterNextFrame', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  // A frame callback the test calls when it chooses, as a window draws its next frame; one that
  // is never called stands for a hidden or minimised window, which draws none.
  const heldFrames = () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
    return () => {
      for (const frame of frames.splice(0)) frame(0);
    };
  };

  it('runs the task once, in a task after the frame', async () => {
    const paint = heldFrames();
    const task = vi.fn();
    afterNextFrame(task);
    await wait(10);
    expect(task).not.toHaveBeenCalled();
    paint();
    expect(task).not.toHaveBeenCalled();
    await wait(10);
    expect(task).toHaveBeenCalledTimes(1);
    await wait(frameWaitLimitMs + 20);
    expect(task).toHaveBeenCalledTimes(1);
  });

  it('runs the task once when no frame comes, and not again when one comes late', async () => {
    const paint = heldFrames();
    const task = vi.fn();
    afterNextFrame(task);
    await wait(frameWaitLimitMs + 20);
    expect(task).toHaveBeenCalledTimes(1);
    paint();
    await wait(10);
    expect(task).toHaveBeenCalledTimes(1);
  });
});
