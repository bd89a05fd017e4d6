// The set-up assistant at the first start, the clients editor and the settings dialog as a user
// works them: a first client, the logo check and its prepared images, the first day of the week,
// the currency, deleting a client with hours, and a backup restored.
import fs from 'node:fs';
import path from 'node:path';
import { By, Key, answerChooser, encodePng, flow, waitFor } from '../harness.mjs';

const acmeFields = { id: 'client-acme', name: 'Acme', project: 'Design', projects: ['Design'], hourlyRate: 100, retainerHours: 20 };

/** Today's day index in a week that starts on Monday (the flows' settings), in UTC. */
const todayIndex = () => (new Date().getUTCDay() + 6) % 7;

/** Acme with `hours` today in this week's stored rows. */
function hoursToday(t, hours = '10') {
  const days = Array.from({ length: 7 }, (_, d) => (d === todayIndex() ? hours : ''));
  const acme = t.client(acmeFields);
  return {
    clients: [acme],
    weeks: { [t.weekStart()]: [{ clientId: acme.id, clientName: acme.name, project: 'Design', notes: '', days }] },
    invoices: [],
  };
}

/** Picks the option with `value` in the choice list named `name` by typing its text, as a user can. */
async function pick(app, name, value) {
  const select = await app.find('combobox', name);
  const text = await select.findElement(By.css(`option[value="${value}"]`)).getText();
  await select.sendKeys(text);
  await waitFor(() => app.script((el) => el.value, select).then((v) => v === value), `"${text}" chosen in ${name}`);
}

/** The settings dialog's own Save button (the header has a Save of the week). */
const dialogSave = (app) => app.driver.findElement(By.xpath('//*[@role="dialog"]//button[normalize-space(.)="Save"]'));

/** A PNG file of one grey colour. */
function writePng(file, width, height) {
  const rows = Buffer.alloc((width * 3 + 1) * height, 0x80);
  for (let y = 0; y < height; y++) rows[y * (width * 3 + 1)] = 0;
  fs.writeFileSync(file, encodePng(width, height, rows, 3));
}

/**
 * Where `el` lies in the panel that scrolls it: "inside" when the whole element shows in the
 * panel's visible part, else "above" or "below".
 */
const placeInScroller = (app, el) =>
  app.script((note) => {
    let panel = note.parentElement;
    while (panel && !(panel.scrollHeight > panel.clientHeight && getComputedStyle(panel).overflowY === 'auto')) {
      panel = panel.parentElement;
    }
    const seen = (panel ?? document.documentElement).getBoundingClientRect();
    const box = note.getBoundingClientRect();
    if (box.top < seen.top) return 'above';
    return box.bottom > seen.bottom ? 'below' : 'inside';
  }, el);

/** Starts recording every text that the status line shows, in order. */
const recordStatus = (app) =>
  app.script(() => {
    const line = document.querySelector('[role=status]');
    window.statusSeen = [line.textContent.trim()];
    new MutationObserver(() => window.statusSeen.push(line.textContent.trim())).observe(line, {
      subtree: true,
      childList: true,
      characterData: true,
    });
  });

/** Waits until the week's reload has run since `recordStatus` and the status line then reads `text`. */
async function endsOnAfterReload(app, text) {
  let seen = [];
  await waitFor(async () => {
    seen = await app.script(() => window.statusSeen);
    const reload = seen.lastIndexOf('Loading week...');
    return reload >= 0 && seen.slice(reload + 1).at(-1) === text;
  }, `"${text}" in the status line after the week's reload`).catch((e) => {
    throw new Error(`${e.message}; it showed ${JSON.stringify(seen)}`);
  });
}

async function openSettings(app) {
  await app.click('button', 'Tools');
  await app.find('menu');
  await app.click('menuitem', 'Settings');
  await app.find('heading', 'Settings');
}

async function saveSettings(app) {
  await (await dialogSave(app)).click();
  // The store closes the dialog once the settings are stored and read back.
  await waitFor(async () => (await app.driver.findElements(By.css('[role=dialog]'))).length === 0, 'the settings dialog closed');
}

flow('setup: the first start opens the assistant, a first client finishes it, the next start does not', async (t) => {
  const app = await t.start({ settings: { onboarding_completed: false, consultant_name: '' } });
  await app.find('heading', 'Setup assistant');
  await app.screenshot('basics');
  await app.type('textbox', 'Consultant name', 'Ada Lovelace');
  await app.click('button', 'Save basics');
  await app.find('heading', 'First client');
  await app.type('textbox', 'Client name', 'Acme Ltd');
  await app.type('textbox', 'Primary project', 'Design', { clear: true });
  await app.screenshot('first client');
  await app.click('button', 'Save first client');
  await app.waitForText('Setup complete. Add your first week of hours.');
  t.ok(!(await app.hasText('Setup assistant')), 'the assistant closed');

  const clients = t.readData().clients;
  t.equal(clients.length, 1, 'one client stored');
  t.equal(clients[0].name, 'Acme Ltd', 'the client name');
  t.equal(JSON.stringify(clients[0].projects), JSON.stringify(['Design', 'General']), 'the projects');
  t.equal(t.readSettings().consultant_name, 'Ada Lovelace', 'the consultant name');
  t.equal(t.readSettings().onboarding_completed, true, 'set-up marked done');

  await app.restart();
  await app.waitForText('Loaded 0 row(s)');
  t.ok(!(await app.hasText('Setup assistant')), 'no assistant at the next start');
});

flow('settings: a 1024 x 1024 logo is prepared and previewed; an 800 x 600 one blocks Save', async (t) => {
  const good = path.join(t.env.HOME, 'logo.png');
  const small = path.join(t.env.HOME, 'small.png');
  writePng(good, 1024, 1024);
  writePng(small, 800, 600);
  const app = await t.start({ data: { clients: [], weeks: {}, invoices: [] } });
  await app.waitForText('Loaded 0 row(s)');

  await openSettings(app);
  await answerChooser(app, small);
  await app.click('button', 'Browse');
  await app.waitForText('Logo needs attention');
  await app.waitForText('Source image: 800x600');
  t.ok(!(await (await dialogSave(app)).isEnabled()), 'Save disabled after a refused logo');
  // No logo saved yet: the preview keeps an empty place, no image that cannot load.
  await app.waitForText('Toolbar preview');
  t.equal((await app.findAll('img', 'Logo preview')).length, 0, 'no preview image before a logo is saved');
  await app.screenshot('refused logo');

  await answerChooser(app, good);
  await app.click('button', 'Browse');
  await app.waitForText('Logo accepted');
  t.ok(await (await dialogSave(app)).isEnabled(), 'Save enabled after an accepted logo');
  await saveSettings(app);

  const settings = t.readSettings();
  t.equal(settings.consultant_logo_path, good, 'the stored logo path');
  t.ok(settings.consultant_logo_icon_path && fs.existsSync(settings.consultant_logo_icon_path), 'the icon is prepared');
  t.ok(settings.consultant_invoice_logo_path && fs.existsSync(settings.consultant_invoice_logo_path), 'the invoice logo is prepared');

  await openSettings(app);
  const preview = await app.find('img', 'Logo preview');
  await waitFor(() => app.script((img) => img.complete && img.naturalWidth > 0, preview), 'the preview image loaded');
  await app.screenshot('preview');
});

flow('settings: a new first day of the week moves the stored hours, shown on the same dates', async (t) => {
  const app = await t.start({ data: hoursToday(t, '3') });
  await app.waitForText('Loaded 1 row(s)');
  await openSettings(app);
  await app.click('tab', 'App');
  await pick(app, 'Week starts on', '0');
  await recordStatus(app);
  await saveSettings(app);
  await endsOnAfterReload(app, 'Settings saved');

  const sundayIndex = new Date().getUTCDay();
  const weeks = t.readData().weeks;
  const moved = weeks[t.weekStart(0)];
  t.ok(Array.isArray(moved) && moved.length === 1, `the row is stored under the Sunday week ${t.weekStart(0)}`);
  t.equal(moved[0].days[sundayIndex], '3', "today's hours on today's place in the Sunday week");
  const shown = await app.script((c) => document.querySelector(`[data-grid-cell="0-${c}"]`)?.value ?? null, 3 + sundayIndex);
  t.equal(shown, '3', 'the grid shows the hours on the same date');
  t.equal(t.readSettings().week_start_day, 0, 'the stored first day');
  await app.screenshot('sunday week');
});

flow('settings: the currency EUR shows in the burn cards and Billing', async (t) => {
  const app = await t.start({ data: hoursToday(t), settings: { next_invoice_number: 12 } });
  await app.waitForText('Loaded 1 row(s)');
  await openSettings(app);
  await app.click('tab', 'Invoicing');
  await pick(app, 'Currency', 'EUR');
  // Typed over, "Next invoice #" holds the number typed, not the old one before it.
  const next = await app.find('textbox', 'Next invoice #');
  await next.click();
  await app.press(Key.CONTROL, 'a');
  await app.press(Key.BACK_SPACE);
  t.equal(await app.script((el) => el.value, next), '', 'the emptied field stays empty');
  await next.sendKeys('250');
  await app.waitForText('New invoices get numbers like INV-250 ');
  await saveSettings(app);
  t.equal(t.readSettings().currency_code, 'EUR', 'the stored code');
  t.equal(t.readSettings().currency_symbol, '€', 'the stored symbol');
  t.equal(t.readSettings().next_invoice_number, 250, 'the stored next invoice number');
  await waitFor(
    () => app.script(() => (document.querySelector('[data-burn-card="client-acme"]')?.innerText ?? '').includes('€')),
    'a euro amount on the burn card',
  );
  await app.screenshot('burn euro');
  await app.click('button', 'Billing');
  await app.find('heading', 'Invoices');
  await app.waitForText('€');
  await app.screenshot('billing euro');
});

flow('deleting a client with rows reads the refusal', async (t) => {
  const app = await t.start({ data: hoursToday(t) });
  await app.waitForText('Loaded 1 row(s)');
  await app.click('button', 'Tools');
  await app.find('menu');
  await app.click('menuitem', 'Clients (1)');
  await app.find('heading', 'Clients & Retainers');
  await app.click('button', 'Acme', { exact: false });
  // Scrolled to the end of the form, where the user finds the fields last edited.
  const scrolledBy = await app.script(() => {
    const panel = document.querySelector('[role=dialog] > div');
    panel.scrollTop = panel.scrollHeight;
    return panel.scrollTop;
  });
  t.ok(scrolledBy > 0, 'the form scrolls in the window');
  await app.click('button', 'Delete');
  await app.click('button', 'Confirm delete');
  const note = await app.findText('Delete failed: ');
  await waitFor(async () => (await placeInScroller(app, note)) === 'inside', 'the refusal note in view');
  t.ok(await app.hasText('Confirm delete'), 'the confirmation stays armed');
  t.equal(t.readData().clients.length, 1, 'the client stays');
  await app.screenshot('refusal');
});

flow('backup, change data, restore: the old data is back', async (t) => {
  const folder = path.join(t.env.HOME, 'Backups');
  fs.mkdirSync(folder, { recursive: true });
  const app = await t.start({ data: hoursToday(t) });
  await app.waitForText('Loaded 1 row(s)');
  await openSettings(app);
  await app.click('tab', 'App');
  await answerChooser(app, folder);
  await app.click('button', 'Export backup');
  await waitFor(() => fs.readdirSync(folder).some((name) => name.endsWith('.json')), 'a backup file in the folder');
  // The file is there before the export replies; until then the backup buttons stay disabled.
  await app.waitForTextGone('Exporting');
  const backup = path.join(folder, fs.readdirSync(folder).find((name) => name.endsWith('.json')));

  const changed = t.readData();
  changed.clients[0].name = 'Changed';
  t.writeData(changed);

  await answerChooser(app, backup);
  await app.click('button', 'Restore backup');
  await app.waitForText('Restore this backup?');
  const confirmation = await app.driver.findElement(By.css('[data-testid=restore-confirmation]'));
  await waitFor(async () => (await placeInScroller(app, confirmation)) === 'inside', 'the restore confirmation in view');
  await app.screenshot('confirm restore');
  await recordStatus(app);
  await app.click('button', 'Restore');
  await app.waitForTextGone('Restore this backup?');
  t.equal(t.readData().clients[0].name, 'Acme', 'the backed-up client is back');
  await endsOnAfterReload(app, 'Backup restored.');
});
