// Keystroke to paint in the real window: the time from a key pressed in a day cell of a busy
// week (80 rows of 40 clients) to the end of the next frame, which shows the new row, daily and
// week totals and the burn cards. Beside it, measured the same way in the same run, the baseline:
// a key pressed in a plain text field outside the store, which costs the input and the frame alone.
// Prints the median and the 95th percentile of both and their ratios.
//   bench/page/run.sh            (builds nothing: run after the default build)
import { Key, flow, runFlows } from '../../tests/e2e/page/harness.mjs';

const SAMPLES = Number(process.env.SAMPLES || 120);
const CLIENTS = 40;
// The pause between keys: a fast typist's pace by default.
const KEY_GAP_MS = Number(process.env.KEY_GAP_MS || 40);

/** A heavy store: two years of weeks of 40 rows, and this week with two rows per client. */
function heavyStore(t, week) {
  const clients = Array.from({ length: CLIENTS }, (_, c) =>
    t.client({
      id: `client-${1450000000000 + c}`,
      name: `Client ${String(c).padStart(2, '0')} Ltd`,
      project: 'Platform',
      projects: ['Platform', 'Support', `Project ${c}`, 'Audit'],
      retainerHours: 20 + (c % 20),
      hourlyRate: 90 + c * 2.5,
    }),
  );
  let seed = 0x2545f491;
  const next = () => {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    return seed >>> 0;
  };
  const days = () =>
    Array.from({ length: 7 }, (_, d) => {
      if (d > 4) return '';
      const v = next() % 8;
      return v === 0 ? '' : v < 4 ? `${v}.5` : `${v % 3}h 30m`;
    });
  const row = (client, project) => ({
    clientId: client.id,
    clientName: client.name,
    project,
    notes: `Worked on item #${next() % 10000} and follow-ups`,
    days: days(),
  });
  const weeks = {};
  const day = new Date(`${week}T00:00:00Z`);
  for (let w = 1; w <= 104; w++) {
    const key = new Date(day.getTime() - w * 7 * 86400000).toISOString().slice(0, 10);
    weeks[key] = clients.map((c) => row(c, c.projects[next() % 4]));
  }
  weeks[week] = clients.flatMap((c) => [row(c, 'Platform'), row(c, 'Support')]);
  return { clients, weeks, invoices: [] };
}

// Installed in the page: for every key pressed in an element matching the selector, the time
// from the key event to a task after the next frame's rendering (the frame has been painted),
// and the time until the page has handled the key's input (the script's share).
const INSTALL = `
window.__selector = arguments[0];
window.__paint = [];
window.__script = [];
if (window.__measuring) return;
window.__measuring = true;
let started = 0;
document.addEventListener('input', (event) => {
  if (event.target.matches(window.__selector)) window.__script.push(performance.now() - started);
});
document.addEventListener('keydown', (event) => {
  if (!event.target.matches(window.__selector)) return;
  const start = event.timeStamp;
  started = performance.now();
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => window.__paint.push(performance.now() - start);
    channel.port2.postMessage(0);
  });
}, true);
`;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function measure(app, selector, keys) {
  await app.script(INSTALL, selector);
  for (let i = 0; i < SAMPLES; i++) {
    await app.driver.actions({ async: true }).sendKeys(keys[i % keys.length]).perform();
    await new Promise((r) => setTimeout(r, KEY_GAP_MS));
  }
  await new Promise((r) => setTimeout(r, 200));
  const samples = await app.script(() => window.__paint);
  const script = await app.script(() => window.__script);
  return { paint: samples.sort((a, b) => a - b), script: script.sort((a, b) => a - b) };
}

flow('keystroke to paint', async (t) => {
  const week = t.weekStart();
  const app = await t.start({ data: heavyStore(t, week), settings: { auto_save: false } });
  await app.waitForText(`Loaded ${CLIENTS * 2} row(s)`, { timeout: 30000 });

  // Baseline: a plain field outside the store, in the same window and frame pipeline.
  await app.script(() => {
    const field = document.createElement('input');
    field.id = 'baseline-field';
    field.style.cssText = 'position:fixed;left:4px;bottom:40px;width:80px;z-index:100';
    document.body.appendChild(field);
  });
  const baseField = await app.driver.findElement({ id: 'baseline-field' });
  await baseField.click();
  const baseline = await measure(app, '#baseline-field', ['1', Key.BACK_SPACE]);

  // The grid: Wednesday of the middle row, typing a digit and deleting it again, in the normal
  // (automatic) table layout and then in the compact (fixed) one.
  const typeInGrid = async () => {
    const cell = await app.driver.findElement({ css: '[data-grid-cell="40-5"]' });
    await app.script((el) => el.scrollIntoView({ block: 'center' }), cell);
    await cell.click();
    await cell.sendKeys(Key.END);
    const result = await measure(app, '[data-grid-cell]', ['7', Key.BACK_SPACE]);
    t.ok(result.paint.length >= SAMPLES * 0.9, `only ${result.paint.length} of ${SAMPLES} grid keystrokes were measured`);
    return result;
  };
  const normal = await typeInGrid();
  await app.click('button', 'Tools');
  await app.click('button', 'Compact');
  await app.press(Key.ESCAPE);
  const compact = await typeInGrid();

  const fmt = (v) => v.toFixed(1).padStart(6);
  const line = (name, s) =>
    `${name.padEnd(38)} paint median ${fmt(percentile(s.paint, 50))} ms  p95 ${fmt(percentile(s.paint, 95))} ms` +
    `   script median ${fmt(percentile(s.script, 50))} ms  p95 ${fmt(percentile(s.script, 95))} ms  (${s.paint.length} keys)`;
  const ratio = (s) =>
    `${(percentile(s.paint, 50) / percentile(baseline.paint, 50)).toFixed(2)}x median, ` +
    `${(percentile(s.paint, 95) / percentile(baseline.paint, 95)).toFixed(2)}x p95`;
  console.log(line('baseline: plain field, no store', baseline));
  console.log(line(`day cell, ${CLIENTS * 2} rows, normal view`, normal));
  console.log(line(`day cell, ${CLIENTS * 2} rows, compact view`, compact));
  console.log(`paint ratio to baseline: normal ${ratio(normal)}; compact ${ratio(compact)}`);
});

const { failed } = await runFlows('');
process.exit(failed === 0 ? 0 : 1);
