// Keystroke to the screen in the real window: the time from a key pressed in a day cell of a
// busy week (80 or 200 rows of 40 clients, autosave on or off) until the cell's new text is on
// the screen. Its anchor, measured the same way and interleaved with it row by row: the same
// keys pressed in a row of plain text fields outside the store, which costs the input and the
// frame alone.
//
// The keys are the X server's own key events, the road a user's keyboard takes, and the time
// runs from the key press until the X server reports a change of the window's pixels where the
// fields being typed into lie (the status line, the totals and the burn cards lie elsewhere).
// The aim is judged on that figure. The page's own figures are printed beside it: from the key
// event in the page to a task after the next frame, to a task after the frame after that (the
// row and week totals, the burn cards and the status line), and to the end of the page's input
// handling. The first of them also counts page work that was waiting for its task when the
// frame was painted (a save's reply, say), which does not hold the frame back.
//
// Two ways of typing, each a figure of its own:
// - "typing", on which the aim is judged: the way a user fills in a week. Each burst enters one
//   row's hours from Monday to Friday, each day a short value typed into an empty cell ("8",
//   "7.5", "2h", "45m") with Tab to the next day, and one slip corrected with Backspace, at a
//   brisk typist's pace (150 ms between keys, about 400 keys a minute). So most keys fill an
//   empty cell or change the hours, the totals and a burn card; some (".", "h", the slip) leave
//   the hours as they are, and Tab moves the focus. After a row the user stops for a moment
//   (longer than the autosave delay, so with autosave on each row is saved before the next).
//   Each burst starts in a row of its own whose days are empty, as a week is filled.
// - "fast correction": "1", ".", "5" and three backspaces into one empty cell at 40 ms between
//   keys, every key changing the cell and two of six filling or emptying it: a stress figure of
//   keys far faster than anyone types, printed beside the other without an aim.
import { Key, flow, sleep } from '../../tests/e2e/page/harness.mjs';
import { busyStore, scrollToCell } from './busy_store.mjs';
import { PAINT_MARKER } from './paint_marker.mjs';
import { record } from './report.mjs';

/** The rows a user types: per day the keys and the text the cell holds after leaving it. */
const TYPED_ROWS = [
  [
    { keys: ['8'], text: '8' },
    { keys: ['7', '.', '5'], text: '7.5' },
    { keys: ['8'], text: '8' },
    { keys: ['7', Key.BACK_SPACE, '6'], text: '6' },
    { keys: ['2', 'h'], text: '2h' },
  ],
  [
    { keys: ['1', '.', '5'], text: '1.5' },
    { keys: ['4'], text: '4' },
    { keys: ['4', '5', 'm'], text: '45m' },
    { keys: ['3'], text: '3' },
    { keys: ['2', '.', '6', Key.BACK_SPACE, '5'], text: '2.5' },
  ],
];
/** One row's keys in order: each day's keys, Tab between the days. */
const rowKeys = (row) => row.flatMap((day, d) => (d === 0 ? day.keys : [Key.TAB, ...day.keys]));

const PATTERNS = {
  typing: {
    // Rows typed per flow in the grid, and as many in the plain fields.
    bursts: Number(process.env.BURSTS || 8),
    gapMs: Number(process.env.KEY_GAP_MS || 150),
    pauseMs: Number(process.env.PAUSE_MS || 600),
    keys: (burst) => rowKeys(TYPED_ROWS[burst % TYPED_ROWS.length]),
    aim: { ratio: 1.25 },
  },
  'fast correction': {
    bursts: Number(process.env.FAST_BURSTS || 16),
    gapMs: 40,
    pauseMs: 450,
    keys: () => ['1', '.', '5', Key.BACK_SPACE, Key.BACK_SPACE, Key.BACK_SPACE],
    aim: null,
  },
};

// Installed in the page: for every key pressed in a plain field or a grid cell, the time from
// the key event to a task after the next frame's rendering (the frame has been painted), the
// time to a task after the frame after that, and the time until the page has handled the key's
// input (the script's share; keys that change no text, such as Tab, have none). A day cell
// shows the key in the first frame and hands it to the store after it, so the row and week
// totals, the burn cards and the status line show it in the second: that figure is printed
// beside the plain field's second frame, without an aim.
const INSTALL = `${PAINT_MARKER}
window.__keys = { base: { paint: [], next: [], script: [] }, grid: { paint: [], next: [], script: [] } };
if (window.__measuring) return;
window.__measuring = true;
const kindOf = (target) => (target.hasAttribute('data-baseline-field') ? 'base' : target.matches('[data-grid-cell]') ? 'grid' : null);
let started = 0;
document.addEventListener('input', (event) => {
  const kind = kindOf(event.target);
  if (kind) window.__keys[kind].script.push(performance.now() - started);
});
document.addEventListener('keydown', (event) => {
  const kind = kindOf(event.target);
  if (!kind) return;
  const start = event.timeStamp;
  const samples = window.__keys[kind];
  started = performance.now();
  window.__afterPaint(() => {
    samples.paint.push(performance.now() - start);
    window.__afterPaint(() => samples.next.push(performance.now() - start));
  });
}, true);
`;

/**
 * Types one burst with the X server's key events; resolves with each key's time until the
 * fields the burst types into (`fields`, a selector) change on the screen.
 */
async function typeBurst(app, field, fields, keys, pattern) {
  await field.click();
  const box = await app.script((selector) => {
    const rects = [...document.querySelectorAll(selector)].map((e) => e.getBoundingClientRect());
    const left = Math.min(...rects.map((r) => r.left));
    const top = Math.min(...rects.map((r) => r.top));
    return { left, top, width: Math.max(...rects.map((r) => r.right)) - left, height: Math.max(...rects.map((r) => r.bottom)) - top };
  }, fields);
  const screen = await app.typeKeys(keys, pattern.gapMs, box);
  await sleep(pattern.pauseMs);
  return screen;
}

function keystrokeFlow(patternName, rowCount, autoSave) {
  const pattern = PATTERNS[patternName];
  const name = `keystroke ${patternName}, ${rowCount} rows, autosave ${autoSave ? 'on' : 'off'}`;
  flow(name, async (t) => {
    const week = t.weekStart();
    const data = busyStore(t, week, { [week]: rowCount });
    // Typing fills one row per burst from the middle row down, their days empty to begin with;
    // the fast correction types into Wednesday of the middle row, empty to begin with.
    const first = Math.floor(rowCount / 2);
    const typing = patternName === 'typing';
    for (let b = 0; b < (typing ? pattern.bursts : 1); b++) {
      const row = data.weeks[week][first + b];
      row.days = typing ? row.days.map((day, d) => (d < 5 ? '' : day)) : row.days.map((day, d) => (d === 2 ? '' : day));
    }
    const app = await t.start({ data, settings: { auto_save: autoSave } });
    await app.waitForText(`Loaded ${rowCount} row(s)`, { timeout: 30000 });

    // The anchor: a row of plain fields outside the store, in the same window and frame
    // pipeline, where Tab moves to the next field as it moves to the next day in the grid.
    await app.script(() => {
      const row = document.createElement('div');
      row.style.cssText = 'position:fixed;left:4px;bottom:40px;z-index:100;display:flex;gap:2px';
      for (let d = 0; d < 5; d++) {
        const field = document.createElement('input');
        field.setAttribute('data-baseline-field', '');
        field.style.width = '56px';
        row.appendChild(field);
      }
      document.body.appendChild(row);
    });
    const baseField = await app.driver.findElement({ css: '[data-baseline-field]' });
    const cellOf = (b) => `${first + (typing ? b : 0)}-${typing ? 3 : 5}`;
    await scrollToCell(app, cellOf(0));
    await sleep(300);
    await app.script(INSTALL);

    const screenTimes = { grid: [], base: [] };
    for (let b = 0; b < pattern.bursts; b++) {
      const cell = await scrollToCell(app, cellOf(b));
      await sleep(200);
      const keys = pattern.keys(b);
      // Which of the two goes first alternates, so neither always follows the other.
      const order = b % 2 === 0 ? [baseField, cell] : [cell, baseField];
      const cellRow = Number(cellOf(b).split('-')[0]);
      const dayCells = [3, 4, 5, 6, 7].map((c) => `[data-grid-cell="${cellRow}-${c}"]`).join(',');
      for (const field of order) {
        const times = await typeBurst(app, field, field === cell ? dayCells : '[data-baseline-field]', keys, pattern);
        screenTimes[field === cell ? 'grid' : 'base'].push(...times.filter((ms) => ms !== null));
      }
      await app.script(() => {
        for (const field of document.querySelectorAll('[data-baseline-field]')) field.value = '';
      });
    }
    await sleep(300);
    const keys = await app.script(() => window.__keys);
    const typedKeys = Array.from({ length: pattern.bursts }, (_, b) => pattern.keys(b).length).reduce((a, n) => a + n, 0);
    t.ok(keys.grid.paint.length >= typedKeys * 0.9, `only ${keys.grid.paint.length} of ${typedKeys} grid keystrokes were measured`);
    for (const [kind, times] of Object.entries(screenTimes)) {
      t.ok(times.length >= typedKeys * 0.9, `only ${times.length} of ${typedKeys} keys in the ${kind} reached the screen within a second`);
    }
    if (typing) {
      // Every typed row holds its days as typed; the last day settles when the focus leaves.
      await app.script(() => document.activeElement?.blur());
      for (let b = 0; b < pattern.bursts; b++) {
        const expected = TYPED_ROWS[b % TYPED_ROWS.length].map((day) => day.text);
        const cells = await app.script(
          (row) => [3, 4, 5, 6, 7].map((c) => document.querySelector(`[data-grid-cell="${row}-${c}"]`)?.value ?? null),
          first + b,
        );
        t.equal(cells, expected, `the days typed into row ${first + b}`);
      }
    } else {
      t.equal(await (await app.driver.findElement({ css: `[data-grid-cell="${cellOf(0)}"]` })).getAttribute('value'), '', 'the typed cell is empty again');
    }
    const anchor = 'plain text fields';
    record(`${name}: to the screen`, screenTimes.grid, anchor, screenTimes.base, pattern.aim);
    record(`${name}: to paint, in the page`, keys.grid.paint, anchor, keys.base.paint);
    record(`${name}: to the frame after, in the page`, keys.grid.next, anchor, keys.base.next);
    record(`${name}: script`, keys.grid.script, anchor, keys.base.script);
  });
}

for (const rowCount of [80, 200]) {
  keystrokeFlow('typing', rowCount, false);
  keystrokeFlow('typing', rowCount, true);
}
for (const rowCount of [80, 200]) keystrokeFlow('fast correction', rowCount, true);
