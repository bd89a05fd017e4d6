// The Work tab as a user works it: choosing clients and projects, typing hours, autosave and
// the unsaved-changes dialog, copying and clearing a week, undo and redo, the view toggles.
import { By, Key, flow, sleep, waitFor } from '../harness.mjs';


const acmeFields = { id: 'client-1', name: 'Acme', project: 'Design', projects: ['Design', 'Support'], retainerHours: 20 };
const betaFields = { id: 'client-2', name: 'Beta', project: 'Build', projects: ['Build'], retainerHours: 10 };

function twoClients(t, weeks = {}) {
  return { clients: [t.client(acmeFields), t.client(betaFields)], weeks, invoices: [] };
}

function storedRow(client, project, days = [], notes = '') {
  return { clientId: client.id, clientName: client.name, project, notes, days: [...days, '', '', '', '', '', '', ''].slice(0, 7) };
}

/** The seven day texts of every stored row of a week. */
const storedDays = (t, week) => (t.readData()?.weeks?.[week] ?? []).map((row) => row.days);

/** Today's day index in a week that starts on Monday (the flows' settings), in UTC. */
const todayIndex = () => (new Date().getUTCDay() + 6) % 7;
/** Seven day texts with `hours` on day `index`. */
const on = (index, hours) => Array.from({ length: 7 }, (_, d) => (d === index ? hours : ''));

const cell = (app, row, column) => app.driver.findElement(By.css(`[data-grid-cell="${row}-${column}"]`));

/** Picks the option with `value` in the grid's choice at row and column, as a user clicks it. */
async function choose(app, row, column, value) {
  const select = await cell(app, row, column);
  await select.click();
  await select.findElement(By.css(`option[value="${value}"]`)).click();
}

/** Clicks into a day cell (0 = the week's first day) and types `text`. */
async function typeDay(app, row, day, text) {
  const field = await cell(app, row, 3 + day);
  await field.click();
  await field.sendKeys(text);
  return field;
}

const cellValue = (app, row, column) => app.script((a) => document.querySelector(`[data-grid-cell="${a}"]`)?.value ?? null, `${row}-${column}`);
const statusText = (app) => app.script(() => document.querySelector('footer')?.innerText.split('\n')[0].trim() ?? '');
const weekLabel = (app) => app.script(() => document.querySelector('nav[aria-label="Week"]')?.innerText.replace(/\s+/g, ' ') ?? '');

async function openTools(app) {
  await app.click('button', 'Tools');
  await app.find('menu');
}

flow('work tab: typed hours move the totals and the burn card, are autosaved and survive a restart', async (t) => {
  const week = t.weekStart();
  const app = await t.start({ data: twoClients(t) });
  await app.waitForText('Loaded 0 row(s)');
  await app.screenshot('empty week');

  await app.click('button', 'Add usage row');
  await choose(app, 0, 0, 'client-1');
  t.equal(await cellValue(app, 0, 1), 'Design', 'the first free project is chosen');
  await choose(app, 0, 1, 'Support');
  await app.click('button', 'Add usage row');
  await choose(app, 1, 0, 'client-2');

  // Today is always inside the current month, so its hours count on the burn cards.
  const today = todayIndex();
  await typeDay(app, 0, today, '1h 30m');
  await typeDay(app, 1, today, '2');
  // Right after the last key, before the autosave 300 ms later: the totals and the cards follow
  // (the frame after the key's own).
  const rowTotals = () => app.script(() => [...document.querySelectorAll('tbody tr')].map((tr) => tr.children[tr.children.length - 2].innerText.trim()));
  await waitFor(async () => (await rowTotals()).join() === '1h 30m,2h', 'the row totals to follow the keys', 250);
  const seen = await app.script(() => ({
    status: document.querySelector('footer')?.innerText ?? '',
    totals: [...document.querySelectorAll('tbody tr')].map((tr) => tr.children[tr.children.length - 2].innerText.trim()),
    acme: document.querySelector('[data-burn-card="client-1"]')?.innerText ?? '',
    beta: document.querySelector('[data-burn-card="client-2"]')?.innerText ?? '',
  }));
  t.ok(!seen.status.includes('Autosaved.'), `the autosave had not run yet (status ${JSON.stringify(seen.status)})`);
  t.equal(seen.totals, ['1h 30m', '2h'], 'the row totals');
  t.ok(seen.acme.includes('8%') && seen.acme.includes('1h 30m'), `Acme's card counts the unsaved hours: ${JSON.stringify(seen.acme)}`);
  t.ok(seen.beta.includes('20%') && seen.beta.includes('2h'), `Beta's card counts the unsaved hours: ${JSON.stringify(seen.beta)}`);

  await app.waitForText('Autosaved.');
  const expected = [on(today, '1h 30m'), on(today, '2')];
  t.equal(storedDays(t, week), expected, 'the data file after the autosave');
  t.equal(t.readData().weeks[week][0].project, 'Support', 'the stored project');
  await app.press(Key.TAB);
  await app.screenshot('normal');

  await app.restart();
  await app.waitForText('Loaded 2 row(s)');
  t.equal(await cellValue(app, 0, 3 + today), '1h 30m', "Acme's hours after the restart");
  t.equal(await cellValue(app, 1, 3 + today), '2', "Beta's hours after the restart");
  t.equal(await cellValue(app, 0, 1), 'Support', 'the project after the restart');
  t.equal(storedDays(t, week), expected, 'the data file after the restart');
});

flow('work tab: with autosave off the unsaved-changes dialog cancels, discards or saves', async (t) => {
  const week = t.weekStart();
  const acme = t.client(acmeFields);
  const app = await t.start({
    data: twoClients(t, { [week]: [storedRow(acme, 'Design', ['1'])] }),
    settings: { auto_save: false },
  });
  await app.waitForText('Loaded 1 row(s)');
  const thisWeek = await weekLabel(app);

  // Cancel keeps the week and the edit.
  await typeDay(app, 0, 2, '3');
  await app.waitForText('Edited. Unsaved changes.');
  await app.click('button', 'Next week');
  await app.find('heading', 'Change week?');
  await app.findText('Unsaved grid changes are only in this app window until saved.');
  await app.screenshot('dialog');
  await app.click('button', 'Cancel');
  await app.waitForText('Navigation cancelled. Unsaved changes remain.');
  t.equal(await weekLabel(app), thisWeek, 'the week after Cancel');
  t.equal(await cellValue(app, 0, 5), '3', 'the edit after Cancel');

  // Discard moves on without saving.
  await app.click('button', 'Next week');
  await app.click('button', 'Discard');
  await app.waitForText('Loaded 0 row(s)');
  t.ok((await weekLabel(app)) !== thisWeek, 'the next week is shown');
  t.equal(storedDays(t, week), [['1', '', '', '', '', '', '']], 'the discarded edit was never saved');

  // Back, edit again, and save on the way.
  await app.click('button', 'Previous week');
  await app.waitForText('Loaded 1 row(s)');
  t.equal(await cellValue(app, 0, 5), '', 'the discarded edit is gone');
  await typeDay(app, 0, 2, '4');
  await app.click('button', 'Next week');
  await app.click('button', 'Save and Go to next week');
  await app.waitForText('Loaded 0 row(s)');
  t.equal(storedDays(t, week), [['1', '', '4', '', '', '', '']], 'the saved edit');
});

flow('work tab: copy last week, clear the week after confirming', async (t) => {
  const week = t.weekStart();
  const lastWeek = new Date(`${week}T00:00:00Z`);
  lastWeek.setUTCDate(lastWeek.getUTCDate() - 7);
  const acme = t.client(acmeFields);
  const beta = t.client(betaFields);
  const app = await t.start({
    data: twoClients(t, { [lastWeek.toISOString().slice(0, 10)]: [storedRow(acme, 'Support', ['2']), storedRow(beta, 'Build', ['', '3'])] }),
  });
  await app.waitForText('Loaded 0 row(s)');

  await openTools(app);
  await app.click('menuitem', 'Copy week');
  await app.waitForText('Copied 2 row(s). Saved.');
  t.equal(await cellValue(app, 1, 1), 'Build', 'the copied project');
  t.equal((t.readData().weeks[week] ?? []).length, 2, 'the copied rows are stored');

  await openTools(app);
  await app.click('menuitem', 'Clear week');
  await app.find('heading', 'Clear this week?');
  await app.findText('This will permanently clear all hours for the current week.');
  t.equal((await app.findAll('button', 'Save and ', { exact: false })).length, 0, 'no save choice');
  await app.click('button', 'Clear week');
  await app.waitForText('Cleared this week.');
  await app.waitForText('No usage rows yet. Add a row or copy last week.');
  t.equal(t.readData().weeks[week] ?? [], [], 'the stored week is empty');
});

flow('work tab: the keyboard fills a row, undoes and redoes', async (t) => {
  const week = t.weekStart();
  const app = await t.start({ data: twoClients(t), settings: { auto_save: false } });
  await app.waitForText('Loaded 0 row(s)');
  await app.click('button', 'Add usage row');
  await choose(app, 0, 0, 'client-2');
  // From the client choice: Enter to the project, Tab to the notes, Enter to Monday.
  const client = await cell(app, 0, 0);
  await client.sendKeys(Key.ENTER, Key.TAB);
  const notes = await app.driver.switchTo().activeElement();
  t.equal(await notes.getAttribute('data-grid-cell'), '0-2', 'the notes have the focus');
  await notes.sendKeys('Kick-off', Key.ENTER, '1', Key.ARROW_RIGHT, '2', Key.ARROW_RIGHT, '90m', Key.TAB);
  t.equal(await cellValue(app, 0, 5), '1h 30m', 'leaving Wednesday tidied 90m');
  await app.waitForText('4h 30m');

  await app.press(Key.CONTROL, 'z');
  await waitFor(async () => (await cellValue(app, 0, 5)) === '90m', 'the undo of the tidy-up');
  await app.press(Key.CONTROL, 'z');
  await waitFor(async () => (await cellValue(app, 0, 5)) === '90', 'the second undo');
  await app.press(Key.CONTROL, Key.SHIFT, 'z');
  await waitFor(async () => (await cellValue(app, 0, 5)) === '90m', 'the redo');
  await app.press(Key.CONTROL, 'y');
  await waitFor(async () => (await cellValue(app, 0, 5)) === '1h 30m', 'the second redo');
  await openTools(app);
  t.ok(await app.hasText('Redo'), 'the menu is open');
  await app.press(Key.ESCAPE);
  await waitFor(async () => (await app.findAll('menu')).length === 0, 'Escape to close the menu');

  await app.press(Key.CONTROL, 's');
  await app.waitForText('Saved 1 row(s).');
  t.equal(t.readData().weeks[week][0].notes, 'Kick-off', 'the stored notes');
  t.equal(storedDays(t, week), [['1', '2', '1h 30m', '', '', '', '']], 'the stored days');
});

// Keys far faster than anyone types, with every spacing against the frames: each lands in its
// cell as typed and in the saved week, whichever of them reach the store in one go; an undo
// pressed before the key has reached the store takes the key back, in the cell too.
flow('work tab: keys typed fast into the day cells all land, in the cells and the saved week', async (t) => {
  const week = t.weekStart();
  const acme = t.client(acmeFields);
  const rows = Array.from({ length: 40 }, (_, i) => storedRow(acme, i % 2 ? 'Design' : 'Support', i < 10 ? [] : ['1', '2']));
  const app = await t.start({ data: twoClients(t, { [week]: rows }), settings: { auto_save: false } });
  await app.waitForText('Loaded 40 row(s)');
  const texts = ['1h 30m', '7.5', '45m', '2h 15m', '10h 5m', '0.25'];
  const gaps = [0, 4, 9, 16, 23, 40];
  for (let g = 0; g < gaps.length; g++) {
    await (await cell(app, g, 3)).click();
    // One row's days from Monday to Saturday with Tab between them and on to Sunday, a pause of
    // the gap after every key.
    let keys = app.driver.actions({ async: true });
    texts.forEach((text, d) => {
      for (const key of d === 0 ? [...text] : [Key.TAB, ...text]) keys = keys.sendKeys(key).pause(gaps[g]);
    });
    await keys.sendKeys(Key.TAB).perform();
    const days = texts.map((text, d) => cellValue(app, g, 3 + d));
    t.equal(await Promise.all(days), texts, `the cells of row ${g}, ${gaps[g]} ms between keys`);
  }
  // A key and Ctrl+Z at once, then Ctrl+Y: the undo and the redo show in the cell.
  await (await cell(app, 8, 3)).click();
  await app.driver.actions({ async: true }).sendKeys('4').keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
  await waitFor(async () => (await cellValue(app, 8, 3)) === '', 'the undo of the key in the cell');
  await app.press(Key.CONTROL, 'y');
  await waitFor(async () => (await cellValue(app, 8, 3)) === '4', 'the redo of the key in the cell');

  await app.press(Key.CONTROL, 's');
  await app.waitForText('Saved 40 row(s).');
  const stored = storedDays(t, week);
  t.equal(stored.slice(0, gaps.length), gaps.map(() => [...texts, '']), 'the saved days of the typed rows');
  t.equal(stored[8], ['4', '', '', '', '', '', ''], 'the saved day of the redone key');
});

flow('work tab: keys typed just before the window is hidden are autosaved while it stays hidden', async (t) => {
  // A hidden window draws no frames; the keys and the autosave that wait for the next frame must
  // not wait for the window to come back.
  const week = t.weekStart();
  const acme = t.client(acmeFields);
  const app = await t.start({ data: twoClients(t, { [week]: [storedRow(acme, 'Design')] }) });
  await app.waitForText('Loaded 1 row(s)');
  await (await cell(app, 0, 3)).click();
  await app.driver.actions({ async: true }).sendKeys('5').pause(200).sendKeys('.').sendKeys('5').perform();
  app.hideWindow();
  await waitFor(() => storedDays(t, week)[0]?.[0] === '5.5', 'the typed hours in the data file while the window is hidden', 5000);
});

flow('work tab: compact view and client tabs survive a restart', async (t) => {
  const week = t.weekStart();
  const acme = t.client(acmeFields);
  const beta = t.client(betaFields);
  const app = await t.start({ data: twoClients(t, { [week]: [storedRow(acme, 'Design', ['2']), storedRow(beta, 'Build', ['1'])] }) });
  await app.waitForText('Loaded 2 row(s)');
  await openTools(app);
  await app.click('button', 'Compact');
  await app.click('button', 'Tabs');
  await app.waitForText('Client tabs enabled.');
  await app.press(Key.ESCAPE);
  await app.click('tab', 'Beta');
  await waitFor(async () => (await cellValue(app, 0, 0)) === null, "Acme's row to be hidden");
  await sleep(300);

  await app.restart();
  await app.waitForText('Loaded 2 row(s)');
  const settings = t.readSettings();
  t.equal([settings.compact_view, settings.client_tabs, settings.active_client_id], [true, true, 'client-2'], 'the stored view');
  const selected = await app.find('tab', 'Beta');
  t.equal(await selected.getAttribute('aria-selected'), 'true', "Beta's tab is selected");
  t.equal(await cellValue(app, 1, 3), '1', "Beta's row is shown");
  t.equal(await cellValue(app, 0, 3), null, "Acme's row is hidden");
  t.ok(await app.script(() => document.querySelector('table')?.classList.contains('table-fixed')), 'the compact layout');
  await app.screenshot('compact with client tabs');
  await app.click('tab', 'Acme');
  await openTools(app);
  await app.click('button', 'Tabs');
  await app.waitForText('All clients view enabled.');
  await app.press(Key.ESCAPE);
  await app.screenshot('compact');
});

flow('work tab: burn cards in each status colour', async (t) => {
  const week = t.weekStart();
  const clients = [
    t.client({ id: 'client-h', name: 'Healthy Co', projects: ['Design'], retainerHours: 100 }),
    t.client({ id: 'client-r', name: 'At Risk Ltd', projects: ['Support'], retainerHours: 10 }),
    t.client({ id: 'client-o', name: 'Over Inc', projects: ['Audit'], retainerHours: 2 }),
  ];
  // Only the week's days inside the current month count, so the hours go on today.
  const today = todayIndex();
  const rows = [
    storedRow(clients[0], 'Design', on(today, '1')),
    storedRow(clients[1], 'Support', on(today, '8.5')),
    storedRow(clients[2], 'Audit', on(today, '5')),
  ];
  const app = await t.start({ data: { clients, weeks: { [week]: rows }, invoices: [] } });
  await app.waitForText('Loaded 3 row(s)');
  const statuses = await app.script(() => [...document.querySelectorAll('[data-burn-card]')].map((c) => c.dataset.status));
  t.equal(statuses, ['healthy', 'atRisk', 'over'], 'the card statuses');
  await app.screenshot('burn cards large');
  await app.click('button', 'Show compact burn cards');
  await app.waitForText('Compact burn cards enabled.');
  // Six narrow cards in a row at the window's first width: only the client name may be cut.
  const columns = await app.script(
    () => getComputedStyle(document.querySelector('[data-burn-card]').parentElement).gridTemplateColumns.split(' ').length,
  );
  t.equal(columns, 6, 'six compact cards to a row');
  const cut = await app.script(() =>
    [...document.querySelectorAll('[data-burn-card] [data-pace]')]
      .flatMap((pace) => [pace, pace.nextElementSibling])
      .filter((text) => text.scrollWidth > text.clientWidth)
      .map((text) => text.textContent),
  );
  t.equal(cut, [], 'no pace or days text cut');
  await app.screenshot('burn cards compact');
});
