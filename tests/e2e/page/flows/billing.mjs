// The Billing tab as a user works it: the month's invoice from tracked hours, the sent date,
// payments and their badges, lock and unlock, re-numbering, and the invoice and CSV exports.
import fs from 'node:fs';
import path from 'node:path';
import { By, Key, answerChooser, flow, until, waitFor } from '../harness.mjs';

const acmeFields = { id: 'client-acme', name: 'Acme', project: 'Design', projects: ['Design'], hourlyRate: 100, retainerHours: 20 };

/** Today's day index in a week that starts on Monday (the flows' settings), in UTC. */
const todayIndex = () => (new Date().getUTCDay() + 6) % 7;
/** The current month's key and its year-month, in UTC like the program under test. */
const monthKey = () => `${new Date().toISOString().slice(0, 7)}-01`;

/** A client with ten hours today in this week's stored rows. */
function tenHours(t, invoices = []) {
  const days = Array.from({ length: 7 }, (_, d) => (d === todayIndex() ? '10' : ''));
  const acme = t.client(acmeFields);
  return {
    clients: [acme],
    weeks: { [t.weekStart()]: [{ clientId: acme.id, clientName: acme.name, project: 'Design', notes: '', days }] },
    invoices,
  };
}

const storedInvoice = (t) => t.readData().invoices.find((invoice) => invoice.clientId === 'client-acme' && invoice.month === monthKey());

/** The invoice card of the client, as its text. */
const cardText = (app) => app.script(() => document.querySelector('li[data-row-key]')?.innerText.replace(/\s+/g, ' ') ?? '');

async function openBilling(app) {
  await app.click('button', 'Billing');
  await app.find('heading', 'Invoices');
  await app.waitForText('Acme');
}

async function expandRow(app) {
  await app.click('button', 'Show invoice controls');
  await app.find('button', 'Hide invoice controls');
}

/** Clicks into the paid amount field (which selects its text), types `amount` over it and leaves the field, which saves it. */
async function pay(app, amount) {
  const field = await app.find('textbox', 'Paid amount');
  await field.click();
  await waitFor(
    () => app.script(() => document.activeElement?.selectionStart === 0 && document.activeElement?.selectionEnd > 0),
    'the amount selected on focus',
  );
  await field.sendKeys(amount);
  await app.press(Key.TAB);
}

/** The amount as the page's money format shows it in this environment, grouped or not. */
const shows = (text, amount) => new RegExp(`\\$\\s?${amount.replace(/^(\d)(\d{3})/, '$1,?$2').replace('.', '\\.')}`).test(text);

/** Waits until the stored invoice has `field` equal to `value`. */
const storedBecomes = (t, field, value) =>
  waitFor(() => storedInvoice(t)?.[field] === value, `the stored ${field} ${JSON.stringify(value)}`);

// The view draws its parts again after each reply, so an element is waited for rather than
// looked up once.
const located = (app, locator, what) => app.driver.wait(until.elementLocated(locator), 10000, what);
const badge = (app, text) =>
  located(app, By.xpath(`//li[@data-row-key]//span[@data-tone][normalize-space(.)="${text}"]`), `the ${text} badge`);

flow('billing: the month shows the invoice of the tracked hours with its number and total', async (t) => {
  const app = await t.start({ data: tenHours(t) });
  await app.waitForText('Loaded 1 row(s)');
  await openBilling(app);
  const card = await cardText(app);
  t.ok(card.includes('Acme') && shows(card, '1000.00'), `the card shows the client and the total: ${card}`);
  t.ok(card.includes('Unpaid') && card.includes('Needs review'), `a new invoice is unpaid and needs review: ${card}`);
  t.equal(await app.colourOf(await badge(app, 'Unpaid')), 'yellow', 'the Unpaid badge is amber');
  const tiles = await app.script(() => [...document.querySelectorAll('[data-tone] > div:first-child')].map((el) => el.textContent));
  t.equal(tiles, ['Clients', 'Billed', 'Paid', 'Outstanding'], 'the four totals');
  await expandRow(app);
  const expanded = await cardText(app);
  t.ok(expanded.includes('INV-001') && expanded.includes('10.0h at') && shows(expanded, '100.00'), `the number and the amount: ${expanded}`);
  t.ok(expanded.includes('Balance') && shows(expanded.slice(expanded.indexOf('Balance')), '1000.00'), `the balance: ${expanded}`);
  await app.screenshot('month with one invoice');
  t.equal(storedInvoice(t)?.invoiceNumber, 'INV-001', 'the stored number');
});

flow('billing: sent on a chosen date, a partial then a full payment, unlock and lock again', async (t) => {
  const app = await t.start({ data: tenHours(t) });
  await openBilling(app);
  await expandRow(app);

  const firstDay = `${monthKey().slice(0, 7)}-01`;
  await (await located(app, By.css('button[title="Sent date"]'), 'the sent date button')).click();
  await app.find('dialog', 'Choose sent date');
  await app.screenshot('calendar open');
  await (await located(app, By.css(`button[aria-label="${firstDay}"]`), `the day ${firstDay}`)).click();
  await app.waitForTextGone('Choose sent date', { timeout: 2000 }).catch(() => {});
  await app.click('button', 'Mark sent');
  await app.waitForText('Marked Acme sent and locked');
  await app.waitForText(`Sent ${firstDay}`);
  await badge(app, 'Locked');
  t.equal(
    [storedInvoice(t).sentAt, storedInvoice(t).locked],
    [firstDay, true],
    'the chosen date is stored and the invoice locked',
  );
  await app.screenshot('sent and locked');

  // The green status of the step before holds "Recorded payment for Acme" back for a moment.
  await pay(app, '400');
  await storedBecomes(t, 'amountPaid', 400);
  await waitFor(async () => shows(await cardText(app), '600.00'), 'the balance of 600');
  t.equal(await app.colourOf(await badge(app, 'Unpaid')), 'yellow', 'a part payment leaves it unpaid');
  t.equal([storedInvoice(t).amountPaid, storedInvoice(t).status, storedInvoice(t).locked], [400, 'unpaid', true], 'the part payment');
  await app.screenshot('part payment');

  await pay(app, '1000');
  await storedBecomes(t, 'status', 'paid');
  await waitFor(async () => (await app.driver.findElements(By.xpath('//li[@data-row-key]//span[@data-tone="paid"]'))).length > 0, 'the Paid badge');
  t.equal(await app.colourOf(await badge(app, 'Paid')), 'green', 'paid in full shows the green badge');
  t.equal([storedInvoice(t).amountPaid, storedInvoice(t).status], [1000, 'paid'], 'the full payment');
  t.ok(!(await cardText(app)).includes('Balance'), 'no balance is left');
  await app.screenshot('paid in full');

  await app.click('button', 'Unlock');
  await app.waitForText('Unlocked Acme invoice');  // yellow: shown at once
  await app.waitForText(`Sent ${firstDay}`);
  t.equal(storedInvoice(t).locked, false, 'unlocked, the sent date kept');
  t.equal(storedInvoice(t).sentAt, firstDay, 'the sent date after unlocking');
  await app.click('button', 'Mark sent');
  await storedBecomes(t, 'locked', true);
  await badge(app, 'Locked');

  await app.click('button', 'Mark unpaid');
  await storedBecomes(t, 'status', 'unpaid');
  t.equal([storedInvoice(t).amountPaid, storedInvoice(t).locked], [0, false], 'marking unpaid clears the payment and the lock');
});

flow('billing: an invoice with the fallback number is re-numbered from the settings', async (t) => {
  const month = monthKey();
  const fallback = {
    clientId: 'client-acme',
    clientName: 'Acme',
    month,
    usedHours: 10,
    hourlyRate: 100,
    billingModel: 'hourly',
    retainerFee: 0,
    includedHours: 20,
    overageHours: 0,
    amountDue: 1000,
    amountPaid: 0,
    status: 'unpaid',
    locked: true,
    sentAt: `${month.slice(0, 7)}-02`,
    paidAt: null,
    updatedAt: `${month.slice(0, 7)}-02T10:00:00Z`,
    invoiceNumber: `${month.slice(0, 7)}-Acme`,
    exportCount: 0,
    lastExportedAt: null,
  };
  const app = await t.start({ data: tenHours(t, [fallback]), settings: { invoice_number_prefix: 'ACME', next_invoice_number: 7 } });
  await openBilling(app);
  t.ok((await cardText(app)).includes('Needs review'), 'a fallback number needs review even when sent');
  await expandRow(app);
  await app.screenshot('fallback number');
  await app.click('button', 'Re-number');
  await app.waitForText('Invoice number changed to ACME-007.');
  await waitFor(async () => !(await cardText(app)).includes('Needs review'), 'the review note goes');
  t.equal(storedInvoice(t).invoiceNumber, 'ACME-007', 'the stored number');
  t.equal(t.readSettings().next_invoice_number, 8, 'the settings count on');
  t.ok(!(await app.hasText('Re-number')), 'no Re-number once numbered');
});

flow('billing: HTML invoice to a folder chosen in the destination dialog, and the month CSV', async (t) => {
  const folder = path.join(t.env.HOME, 'Invoices to send');
  fs.mkdirSync(folder, { recursive: true });
  const app = await t.start({ data: tenHours(t) });
  await openBilling(app);
  await app.click('button', 'HTML');
  await app.find('heading', 'Create invoice HTML');
  await app.waitForText('Confirm invoice export to your default Downloads/Documents folder');
  await answerChooser(app, folder);
  await app.click('button', 'Browse');
  await app.waitForText(folder);
  await app.screenshot('destination dialog');
  await app.click('button', 'Create HTML');
  await app.find('heading', 'HTML invoice generated');
  const html = fs.readdirSync(folder).find((name) => /^vellamorth-invoice-inv-001\.html$/i.test(name));
  t.ok(html, `the HTML file is in the chosen folder: ${fs.readdirSync(folder).join(', ')}`);
  const written = path.join(folder, html);
  await app.waitForText(written);
  await app.screenshot('export completed');
  await app.click('button', 'Dismiss');
  await waitFor(() => app.script(() => !document.getElementById('export-completed-title')), 'the completed dialog to close');
  await waitFor(async () => (await cardText(app)).includes('Exported 1x'), 'the export count on the card');

  // The CSV goes to the export folder setting without a question once it is set.
  t.writeSettings({ ...t.readSettings(), export_folder: folder });
  await app.restart();
  await app.waitForText('Loaded 1 row(s)');
  await app.click('button', 'Tools');
  await app.find('menu');
  await app.click('menuitem', 'Export CSV');
  await waitFor(() => fs.readdirSync(folder).some((name) => name.endsWith('.csv')), 'the CSV file');
  const csv = fs.readdirSync(folder).find((name) => name.endsWith('.csv'));
  t.ok(/^vellamorth-\d{4}-\d{2}-01-\d{4}-\d{2}-\d{2}\.csv$/.test(csv), `the month's CSV: ${csv}`);
  await app.waitForText('CSV exported to');
});

flow('billing: PDF invoice to a folder typed in the destination dialog', async (t) => {
  const folder = path.join(t.env.HOME, 'PDF invoices');
  const app = await t.start({ data: tenHours(t) });
  await openBilling(app);
  await app.click('button', 'PDF');
  await app.find('heading', 'Create invoice PDF');
  const field = await app.driver.findElement(By.css('#export-destination-folder'));
  await field.click();
  await field.sendKeys(`  ${folder}  `);
  await app.click('button', 'Create PDF');
  await app.find('heading', 'PDF invoice generated');
  t.ok(fs.readdirSync(folder).some((name) => /^vellamorth-invoice-inv-001\.pdf$/i.test(name)), 'the PDF file is in the typed folder');
  t.ok(fs.readFileSync(path.join(folder, fs.readdirSync(folder)[0])).subarray(0, 5).toString() === '%PDF-', 'a PDF document');
  await app.screenshot('pdf completed');
});
