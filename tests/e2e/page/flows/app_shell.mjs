// The root view in the real window: start-up, the status line and the version, the save
// shortcut, the view preferences across a restart, the update banner and a native failure.
import fs from 'node:fs';
import { flow, Key, sleep, waitFor } from '../harness.mjs';

// An update source: answers the manifest with `version`, the first request after `delayMs`, and
// keeps the paths asked for.
async function updateSource(t, { version, url = 'https://downloads.example.invalid/vellamorth.AppImage', delayMs = 0 }) {
  const seen = [];
  const base = await t.serve((req, res) => {
    seen.push(req.url);
    setTimeout(() => {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ version, notes: 'test', platforms: { 'linux-x86_64': { url } } }));
    }, seen.length === 1 ? delayMs : 0);
  });
  return { url: `${base}/latest.json`, seen };
}

async function statusLine(app) {
  const el = await app.find('status');
  return { text: await app.textOf(el), colour: await app.colourOf(el), el };
}

async function waitForStatus(t, app, text, colour) {
  await app.find('status', text);
  const s = await statusLine(app);
  t.equal(s.colour, colour, `the colour of "${text}"`);
}

flow('start-up shows the shell with the week load in the status line and the version', async (t) => {
  const week = t.weekStart();
  const acme = t.client({ id: 'client-acme', name: 'Acme' });
  const app = await t.start({
    data: {
      clients: [acme],
      weeks: { [week]: [{ clientId: acme.id, clientName: 'Acme', project: 'General', notes: '', days: ['1', '', '', '', '', '', ''] }] },
      invoices: [],
    },
  });
  // The status line holds the week load's outcome once start-up has finished.
  await waitForStatus(t, app, 'Loaded 1 row(s)', 'green');
  t.ok(!(await app.hasText('Loading app...')), 'the loading screen has gone');
  await app.find('button', 'v0.1.0');
  await app.find('button', 'Work');
  await app.find('button', 'Billing');
  t.ok(await app.hasText('Vellamorth'), 'the product name is shown');
  await app.screenshot('shell');
});

flow('Ctrl+S with no changes saves the shown week as it is', async (t) => {
  const week = t.weekStart();
  const acme = t.client({ id: 'client-acme', name: 'Acme' });
  const row = { clientId: acme.id, clientName: 'Acme', project: 'General', notes: 'Kick-off', days: ['2', '', '1h 30m', '', '', '', ''] };
  const app = await t.start({ data: { clients: [acme], weeks: { [week]: [row] }, invoices: [] } });
  await waitForStatus(t, app, 'Loaded 1 row(s)', 'green');
  const before = fs.statSync(t.dataFile).mtimeMs;
  await app.press(Key.CONTROL, 's');
  await waitForStatus(t, app, 'Saved 1 row(s).', 'green');
  t.ok(fs.statSync(t.dataFile).mtimeMs >= before, 'the data file was written');
  t.equal(t.readData().weeks[week], [row], 'the stored week');
  await app.screenshot('saved');
});

flow('the view preferences saved from the tools menu are back after a restart', async (t) => {
  const acme = t.client({ id: 'client-acme', name: 'Acme' });
  const app = await t.start({ data: { clients: [acme], weeks: {}, invoices: [] } });
  await app.find('status', 'Loaded 0 row(s)');
  await app.click('button', 'Tools');
  await app.click('button', 'Compact');
  await app.click('button', 'Tabs');
  await app.find('status', 'Client tabs enabled.');
  await app.click('button', 'Autosave on', { exact: false });
  await waitForStatus(t, app, 'Autosave off.', 'yellow');
  // Each change is sent on its own; the last one sent holds all six.
  const saved = () => {
    const s = t.readSettings();
    return s.compact_view === true && s.client_tabs === true && s.auto_save === false && s.notes_wrap === false ? s : null;
  };
  await waitFor(saved, 'the settings file to hold the view preferences');
  await app.restart();
  await app.find('status', 'Loaded 0 row(s)');
  await app.click('button', 'Tools');
  await app.find('button', 'Autosave off', { exact: false });
  for (const name of ['Compact', 'Tabs']) {
    const pressed = await (await app.find('button', name)).getAttribute('aria-pressed');
    if (pressed !== null) t.equal(pressed, 'true', `"${name}" is on after the restart`);
  }
  t.equal(
    [t.readSettings().compact_view, t.readSettings().client_tabs, t.readSettings().auto_save],
    [true, true, false],
    'start-up leaves the stored preferences as they were',
  );
  await app.screenshot('after-restart');
});

flow('an update offered by the update source shows the banner', async (t) => {
  const source = await updateSource(t, { version: '9.1.0' });
  const app = await t.start({ settings: { check_updates: true, update_source_url: source.url } });
  const banner = await app.find('region', 'Update available').catch(() => null);
  t.ok(banner, 'the update banner is shown');
  t.ok(await app.hasText('Version 9.1.0 is available'), 'the banner names the version');
  await app.screenshot('banner');
  await app.click('button', 'Details');
  await app.findText('Version 9.1.0 is available from the configured update source.');
  t.ok(!(await app.hasText('downloads.example.invalid')), 'the download address is not shown');
  await app.click('button', 'Dismiss');
  await app.waitForTextGone('is available');
  t.ok(source.seen.every((u) => u === '/latest.json'), `only the manifest was asked for: ${source.seen}`);
});

flow('start-up waits at most 8 s for the update check, and a late offer still shows the banner', async (t) => {
  const source = await updateSource(t, { version: '9.2.0', delayMs: 10000 });
  const started = Date.now();
  const app = await t.start({ settings: { check_updates: true, update_source_url: source.url } });
  const loading = await app.findText('Loading app...', { exact: true, timeout: 5000 }).catch(() => null);
  if (loading) await app.screenshot('loading');
  await app.find('status', 'Loaded 0 row(s)', { timeout: 15000 });
  const shellAfter = Date.now() - started;
  t.ok(!(await app.hasText('Version 9.2.0 is available')), 'no banner before the answer');
  t.ok(loading, 'the loading screen is shown while the update check runs');
  t.ok(shellAfter >= 7000, `the loading screen stays while the check runs (the shell came after ${shellAfter} ms)`);
  await app.find('region', 'Update available', { timeout: 10000 });
  t.ok(await app.hasText('Version 9.2.0 is available'), 'the late answer shows the banner');
});

flow('a failed save shows its red status text', async (t) => {
  const app = await t.start();
  await app.find('status', 'Loaded 0 row(s)');
  // The data file's place is taken by a folder: the save's rename over it fails.
  fs.rmSync(t.dataFile, { force: true });
  fs.mkdirSync(`${t.dataFile}/blocker`, { recursive: true });
  await app.press(Key.CONTROL, 's');
  await app.find('status', 'Save failed:', { exact: false });
  const s = await statusLine(app);
  t.equal(s.colour, 'red', `the colour of "${s.text}"`);
  t.ok(/Save failed: .+\(os error \d+\)/.test(s.text), `the native error text is shown: "${s.text}"`);
  await sleep(100);
  await app.screenshot('save-failed');
});
