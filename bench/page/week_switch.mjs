// Week switch to paint in the real window: the time from a click on "Next week" to the end of the
// first frame that shows the new week's rows (the grid's loading state in between), for weeks of
// 10, 40 and 200 rows, each reached from a week of as many rows, with the grid scrolled into view
// as when the user works in it. Its anchor, measured in the same run and interleaved with it: the
// same switch from an empty week to an empty week, which costs the command round trips, the
// loading state and the frames alone. After each switch (outside the time) the flow checks that
// the painted view shows grid rows wherever the grid's body is in view.
//
// For the 40-row week and its anchor the real click's figure is also split into its stages: the
// commit that shows the loading state, then the loading state's frame and the wait for the
// week's rows (the reply of get_week_rows reaches the page only after that frame), then the
// script, style and layout of the commit that shows the rows, then their frame. Beside them, the
// cost of the frames alone: a frame that repaints the whole window with no page work, against
// one that repaints a small square (the web view paints on the page's own thread, at a cost that
// grows with the area it repaints, and each switch repaints the grid's area twice).
//
// Every figure is measured with two kinds of click, taking turns cycle by cycle, each beside its
// own anchor measured with the same kind: a real click (the X server's pointer and button events
// at the button's place on the screen) and WebDriver's click. The aim applies to the real click:
// it takes the road a user's mouse takes, while WebDriver's click goes through the automation
// session in the program, which adds time of its own on the native side before the page sees
// the click. WebDriver's figures stay beside them for comparison with earlier runs.
import { flow, sleep, waitFor } from '../../tests/e2e/page/harness.mjs';
import { busyStore, weekAfter } from './busy_store.mjs';
import { PAINT_MARKER } from './paint_marker.mjs';
import { record } from './report.mjs';

// How often the sequence of weeks below is walked through.
const CYCLES = Number(process.env.CYCLES || 16);
// The kinds of click, in turn by cycle.
const KINDS = ['real click', 'WebDriver click'];
// The weeks after the current one repeat these sizes, so every size is reached from its own size.
const SIZES = [0, 0, 10, 10, 40, 40, 200, 200];
// Time after a switch for the burn figures to come back before the next click.
const SETTLE_MS = 400;

// Page script (arguments: side, count): the times from a frame callback that changes the
// background of a fixed square of side × side px (the whole window when side is null) to the
// task after that frame, for count frames: the cost of repainting that area alone.
const REPAINT = `
const [side, count] = arguments;
const box = document.createElement('div');
const size = side === null ? 'width:100vw;height:100vh' : \`width:\${side}px;height:\${side}px\`;
box.style.cssText = \`position:fixed;left:0;top:0;\${size};z-index:99;pointer-events:none;background:rgb(200,0,0)\`;
document.body.append(box);
return (async () => {
  await new Promise((resolve) => window.__afterPaint(resolve));
  const samples = [];
  for (let i = 0; i < count; i++) {
    await new Promise((resolve) => setTimeout(resolve, 40));
    samples.push(await new Promise((resolve) => requestAnimationFrame(() => {
      box.style.background = i % 2 ? 'rgb(200,0,0)' : 'rgb(0,0,200)';
      const start = performance.now();
      window.__thisFramePainted(() => resolve(performance.now() - start));
    })));
  }
  box.remove();
  return samples;
})();
`;

// Brings the grid's top to the top of the work area, as when the user works in the grid.
const SCROLL_TO_GRID = `
document.querySelector('table').scrollIntoView({ block: 'start' });
return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50)));
`;

// The grid's body where it is in view: the element under points down its middle, each inside a
// drawn row (not blank space). Returns the number of points checked and those that were not.
const CHECK_DRAWN = `
const body = document.querySelector('tbody');
const main = document.querySelector('main');
const area = main.getBoundingClientRect();
const rect = body.getBoundingClientRect();
const top = Math.max(rect.top, area.top) + 1;
const bottom = Math.min(rect.bottom, area.bottom) - 1;
const x = Math.min(rect.left + 300, area.right - 20);
let points = 0;
const blank = [];
for (let y = top; y < bottom; y += 20) {
  points++;
  const row = document.elementFromPoint(x, y)?.closest('tr');
  if (!row || row.hasAttribute('data-grid-spacer') || !body.contains(row)) blank.push(Math.round(y));
}
return { points, blank };
`;

// Installed in the page: after a click on "Next week", the time to the commit that shows the
// new week after the loading state (the script's share), and to a task after the next frame's
// rendering (the frame has been painted). There is no table while the week loads; the rows and
// the status "Loaded {count} row(s)" come in one commit. On the way it notes the commit that
// shows the loading state and the moment the reply of get_week_rows reaches the page (the
// command bridge's transport is wrapped; the page gets the reply's own promise, and the note is
// taken in a reaction registered before the page's).
const INSTALL = `${PAINT_MARKER}
if (window.__switchInstalled) return;
window.__switchInstalled = true;
const tables = document.getElementsByTagName('table');
const status = document.querySelector('[role=status]');
new MutationObserver(() => {
  const watch = window.__watch;
  if (!watch || watch.start === null || watch.committed !== null) return;
  if (tables.length === 0) {
    if (watch.loading === null) watch.loading = performance.now() - watch.start;
  } else if (watch.loading !== null && status.textContent === watch.status) watch.committed = performance.now() - watch.start;
}).observe(document.body, { childList: true, subtree: true, characterData: true });
const handler = window.webkit.messageHandlers.vellamorth;
// The handler's script object is made anew when the collector has taken it, without the wrapper
// set on it below; a reference from the window keeps this one, and so the wrapper.
window.__switchHandler = handler;
const send = handler.postMessage.bind(handler);
handler.postMessage = (message) => {
  const watch = window.__watch;
  const reply = send(message);
  if (watch && watch.start !== null && watch.replied === null && JSON.parse(message).cmd === 'get_week_rows') {
    reply.then(
      () => { if (watch.replied === null) watch.replied = performance.now() - watch.start; },
      () => {},
    );
  }
  return reply;
};
const frame = () => {
  const watch = window.__watch;
  if (watch.committed === null) {
    requestAnimationFrame(frame);
    return;
  }
  window.__thisFramePainted(() => { watch.painted = performance.now() - watch.start; });
};
document.addEventListener('click', (event) => {
  const watch = window.__watch;
  if (!watch || watch.start !== null || !event.target.closest('button[aria-label="Next week"]')) return;
  watch.start = event.timeStamp;
  requestAnimationFrame(frame);
}, true);
`;

flow('week switch', async (t) => {
  const week = t.weekStart();
  const steps = CYCLES * SIZES.length;
  const sizes = { [week]: 0 };
  for (let k = 1; k <= steps; k++) sizes[weekAfter(week, k)] = SIZES[(k - 1) % SIZES.length];
  const app = await t.start({ data: busyStore(t, week, sizes) });
  await app.waitForText('Loaded 0 row(s)', { timeout: 30000 });
  await app.script(INSTALL);
  const next = await app.driver.findElement({ css: 'button[aria-label="Next week"]' });
  const clickNext = async (kind) => {
    if (kind === 'WebDriver click') {
      await next.click();
      return;
    }
    const centre = await app.script(() => {
      const r = document.querySelector('button[aria-label="Next week"]').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await app.pointerClick(centre.x, centre.y);
  };

  const samples = new Map();
  let from = 0;
  for (let k = 1; k <= steps; k++) {
    const expect = sizes[weekAfter(week, k)];
    await app.script(SCROLL_TO_GRID);
    await app.script((n) => {
      window.__watch = {
        status: `Loaded ${n} row(s)`,
        start: null,
        loading: null,
        replied: null,
        committed: null,
        painted: null,
      };
    }, expect);
    const kind = KINDS[Math.floor((k - 1) / SIZES.length) % KINDS.length];
    await clickNext(kind);
    const watch = await waitFor(
      () => app.script(() => (window.__watch.painted === null ? null : window.__watch)),
      `the week of ${expect} rows to be painted`,
      20000,
    );
    const key = `${kind}: ${from}-${expect}`;
    if (!samples.has(key)) samples.set(key, { paint: [], script: [], stages: [] });
    samples.get(key).paint.push(watch.painted);
    samples.get(key).script.push(watch.committed);
    samples.get(key).stages.push(watch);
    from = expect;
    if (expect > 0) {
      const drawn = await app.script(CHECK_DRAWN);
      t.ok(drawn.points > 0 && drawn.blank.length === 0, `the week of ${expect} rows shows blank space in view: ${JSON.stringify(drawn)}`);
    }
    await sleep(SETTLE_MS);
  }

  // The frames alone, interleaved: the whole window, then a 50 px square.
  const whole = [];
  const square = [];
  for (let round = 0; round < 4; round++) {
    whole.push(...(await app.script(REPAINT, null, 6)));
    square.push(...(await app.script(REPAINT, 50, 6)));
  }

  const aims = { 10: null, 40: { ms: 60 }, 200: { ms: 150 } };
  for (const what of ['paint', 'script']) {
    for (const kind of KINDS) {
      // With a single cycle (CYCLES=1) only the first kind of click has been measured.
      if (!samples.has(`${kind}: 0-0`)) continue;
      const anchor = samples.get(`${kind}: 0-0`)[what];
      for (const n of [10, 40, 200]) {
        const s = samples.get(`${kind}: ${n}-${n}`)[what];
        const name = `week switch, ${n} to ${n} rows, ${kind}: to ${what === 'paint' ? 'paint' : 'commit'}`;
        const aim = what === 'paint' && kind === 'real click' ? aims[n] : null;
        record(name, s, `switch, empty to empty week, ${kind}`, anchor, aim);
      }
    }
  }
  const stages = [
    ['the loading state committed', (w) => w.loading],
    ['its frame and the wait for the rows', (w) => w.replied - w.loading],
    ["the rows' commit (script, style, layout)", (w) => w.committed - w.replied],
    ["the rows' frame", (w) => w.painted - w.committed],
  ];
  const split = samples.get('real click: 40-40')?.stages;
  const splitAnchor = samples.get('real click: 0-0')?.stages;
  if (split && splitAnchor) {
    for (const [what, take] of stages) {
      record(`week switch, 40 rows, real click: ${what}`, split.map(take), 'the same, empty to empty week', splitAnchor.map(take));
    }
  }
  record('frame repainting the whole window, no page work', whole, 'frame repainting a 50 px square', square);
}, { limitMs: 300000 });
