// The moment a frame has been painted, as the page's benchmarks take it: a task queued from a
// frame callback runs once that frame's layout and painting are done.
//
// The task is a message posted to the window, not one through a message channel. The web view
// hands the messages of every channel that has one to the page in one task, in no set order, and
// the page hands its own edits over through a channel after the same frame: a marker on a channel
// of its own ran after the page's hand-over (the store's update and the redraw it asks for) in
// about half of the keys, and counted that work, done after the frame was painted, as the frame's.
// Messages to the window are delivered in the order they were posted, and a channel's message
// also takes a trip through the browser's own process first.

/**
 * Page script that installs `window.__afterPaint(then)`: `then` runs in the first task after the
 * next frame has been painted, before the page's own work for after that frame when called
 * before the page asks for its frame; and `window.__thisFramePainted(then)`, the same from inside
 * a frame callback for the frame being drawn. Installing it again changes nothing.
 */
export const PAINT_MARKER = `
if (!window.__afterPaint) {
  const due = [];
  window.addEventListener('message', (event) => {
    if (event.source !== window || event.data !== '__bench-painted') return;
    event.stopImmediatePropagation();
    due.shift()?.();
  });
  window.__thisFramePainted = (then) => {
    due.push(then);
    window.postMessage('__bench-painted', '*');
  };
  window.__afterPaint = (then) => requestAnimationFrame(() => window.__thisFramePainted(then));
}
`;
