// Keystroke to paint in the real window: the time from a key pressed in a day cell of a busy
// week (80 or 200 rows of 40 clients, autosave on or off) to the end of the next frame, which
// shows the new row, daily and week totals, the burn cards, the header and the status line.
// Its anchor, measured the same way and interleaved with it burst by burst: a key pressed in a
// plain text field outside the store, which costs the input and the frame alone.
// Both get the same keys, typed into an empty field: "1", ".", "5" and three backspaces. In the
// grid every key but the "." and the backspace from "1." to "1" changes the hours, the totals,
// the burn card and the unsaved state, and two keys of six fill or empty the field, as in real
// typing.
import { Key, flow, sleep } from '../../tests/e2e/page/harness.mjs';
import { busyStore, scrollToCell } from './busy_store.mjs';
import { record } from './report.mjs';

// Keys measured per flow in the grid, and as many in the plain field.
const SAMPLES = Number(process.env.SAMPLES || 96);
// The pause between keys: a fast typist's pace by default.
const KEY_GAP_MS = Number(process.env.KEY_GAP_MS || 40);
// Keys are typed in bursts with a pause after each, longer than the autosave delay, so with
// autosave on every burst is saved (and the burn figures fetched again) before the next one.
const BURST_KEYS = ['1', '.', '5', Key.BACK_SPACE, Key.BACK_SPACE, Key.BACK_SPACE];
const PAUSE_MS = Number(process.env.PAUSE_MS || 450);

// Installed in the page: for every key pressed in the plain field or a grid cell, the time from
// the key event to a task after the next frame's rendering (the frame has been painted), and the
// time until the page has handled the key's input (the script's share).
const INSTALL = `
window.__keys = { base: { paint: [], script: [] }, grid: { paint: [], script: [] } };
if (window.__measuring) return;
window.__measuring = true;
const kindOf = (target) => (target.id === 'baseline-field' ? 'base' : target.matches('[data-grid-cell]') ? 'grid' : null);
let started = 0;
document.addEventListener('input', (event) => {
  const kind = kindOf(event.target);
  if (kind) window.__keys[kind].script.push(performance.now() - started);
});
document.addEventListener('keydown', (event) => {
  const kind = kindOf(event.target);
  if (!kind) return;
  const start = event.timeStamp;
  const samples = window.__keys[kind].paint;
  started = performance.now();
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => samples.push(performance.now() - start);
    channel.port2.postMessage(0);
  });
}, true);
`;

async function typeBurst(app, field, keys) {
  await field.click();
  for (const key of keys) {
    await app.driver.actions({ async: true }).sendKeys(key).perform();
    await sleep(KEY_GAP_MS);
  }
  await sleep(PAUSE_MS);
}

function keystrokeFlow(rowCount, autoSave) {
  const name = `keystroke, ${rowCount} rows, autosave ${autoSave ? 'on' : 'off'}`;
  flow(name, async (t) => {
    const week = t.weekStart();
    const data = busyStore(t, week, { [week]: rowCount });
    // Wednesday of the middle row starts empty.
    const target = Math.floor(rowCount / 2);
    data.weeks[week][target].days[2] = '';
    const app = await t.start({ data, settings: { auto_save: autoSave } });
    await app.waitForText(`Loaded ${rowCount} row(s)`, { timeout: 30000 });

    // The anchor: a plain field outside the store, in the same window and frame pipeline.
    await app.script(() => {
      const field = document.createElement('input');
      field.id = 'baseline-field';
      field.style.cssText = 'position:fixed;left:4px;bottom:40px;width:80px;z-index:100';
      document.body.appendChild(field);
    });
    const baseField = await app.driver.findElement({ id: 'baseline-field' });
    const cell = await scrollToCell(app, `${target}-5`);
    await sleep(300);
    await app.script(INSTALL);

    for (let b = 0; b < SAMPLES / BURST_KEYS.length; b++) {
      // Which of the two goes first alternates, so neither always follows the other.
      const order = b % 2 === 0 ? [baseField, cell] : [cell, baseField];
      for (const field of order) await typeBurst(app, field, BURST_KEYS);
    }
    await sleep(300);
    const keys = await app.script(() => window.__keys);
    t.ok(keys.grid.paint.length >= SAMPLES * 0.9, `only ${keys.grid.paint.length} of ${SAMPLES} grid keystrokes were measured`);
    t.equal(await cell.getAttribute('value'), '', 'the typed cell is empty again');
    const anchor = 'plain text field';
    record(`${name}: to paint`, keys.grid.paint, anchor, keys.base.paint, { ratio: 1.25 });
    record(`${name}: script`, keys.grid.script, anchor, keys.base.script);
  });
}

for (const rowCount of [80, 200]) {
  keystrokeFlow(rowCount, false);
  keystrokeFlow(rowCount, true);
}
