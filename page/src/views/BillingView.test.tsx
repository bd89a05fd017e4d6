import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { addMonths, currentMonthStart, formatMonthLabel } from '../lib/dates';
import { defaultSentDate } from '../lib/sentDates';
import { useAppStore } from '../store';
import { freshViewStore, makeInvoice, setStore } from '../testing/fixtures';
import { testConfig } from '../testing/storeHarness';
import { BillingView } from './BillingView';
import { billingTotals, describeInvoiceAmount, hasFallbackNumber } from './billingRules';

const month = currentMonthStart();
const label = formatMonthLabel(month);

beforeEach(() => {
  freshViewStore();
  setStore({ billingReference: month, config: testConfig() });
});

/** Replaces the named actions with spies. */
function spyActions<K extends keyof ReturnType<typeof useAppStore.getState>>(...names: K[]) {
  const spies = Object.fromEntries(names.map((name) => [name, vi.fn(async () => {})]));
  act(() => useAppStore.setState(spies as never));
  return spies as Record<K, ReturnType<typeof vi.fn>>;
}

const row = (name: string) => screen.getByText(name).closest('li') as HTMLElement;

describe('billing rules', () => {
  it('totals from the sums, so an overpaid invoice lowers the outstanding total', () => {
    const invoices = [
      makeInvoice({ amountDue: 100, amountPaid: 0 }),
      makeInvoice({ clientId: 'client-2', amountDue: 50, amountPaid: 80 }),
      makeInvoice({ amountDue: 0, month: '2026-06-01' }),
    ];
    expect(billingTotals(invoices)).toEqual({ clientCount: 2, amountDue: 150, amountPaid: 80, balance: 70 });
    expect(billingTotals([makeInvoice({ amountDue: 10, amountPaid: 20 })]).balance).toBe(0);
  });

  it.each([
    ['2026-05-acme ltd', true],
    ['  2026-05-ACME LTD  ', true],
    ['2026-05-AcmeLtd', false],
    ['INV-007', false],
    ['', false],
  ])('%j is a fallback number: %s', (invoiceNumber, fallback) => {
    expect(hasFallbackNumber(makeInvoice({ clientName: 'Acme Ltd', month: '2026-05-01', invoiceNumber }))).toBe(fallback);
  });

  it.each([
    ['retainerFlat', '$2,000.00 flat retainer · 12.0h used of 20.0h'],
    ['retainerPlusOverage', '$2,000.00 retainer + 2.5h overage at $150.00/h'],
    ['hourly', '12.0h at $150.00/h'],
    ['something', '12.0h at $150.00/h'],
  ])('describes a %s invoice', (billingModel, text) => {
    const invoice = makeInvoice({
      billingModel,
      retainerFee: 2000,
      usedHours: 12,
      includedHours: 20,
      overageHours: 2.5,
      hourlyRate: 150,
    });
    expect(describeInvoiceAmount(invoice, 'USD', '$')).toBe(text);
  });
});

describe('BillingView', () => {
  it('shows the empty month without totals', () => {
    render(<BillingView />);
    expect(screen.getByRole('heading', { name: 'Invoices' })).toBeTruthy();
    expect(screen.getByText(`Totals for ${label}.`)).toBeTruthy();
    expect(screen.getByText(`No invoices for ${label} yet.`)).toBeTruthy();
    expect(screen.getByText('Tracked hours for that billing month will appear here.')).toBeTruthy();
    expect(screen.queryByText('Billed')).toBeNull();
  });

  it('shows the totals with the outstanding tone', () => {
    setStore({
      invoices: [
        makeInvoice({ month, amountDue: 100 }),
        makeInvoice({ month, clientId: 'client-2', clientName: 'Beta', amountDue: 50, amountPaid: 80 }),
      ],
    });
    const { rerender } = render(<BillingView />);
    const tile = (name: string) => screen.getByText(name).parentElement as HTMLElement;
    expect(tile('Clients').textContent).toBe('Clients2');
    expect(tile('Billed').textContent).toBe('Billed$150.00');
    expect(tile('Paid').textContent).toBe('Paid$80.00');
    expect(tile('Outstanding').dataset.tone).toBe('amber');
    setStore({ invoices: [makeInvoice({ month, amountDue: 100, amountPaid: 100, status: 'paid' })] });
    rerender(<BillingView />);
    expect(tile('Outstanding').textContent).toBe('Outstanding$0.00');
    expect(tile('Outstanding').dataset.tone).toBe('green');
  });

  it.each([
    ['no stored invoice months', [], addMonths(month, -12)],
    ['the earliest month with invoices, the current month', [month], addMonths(month, -12)],
    ['a month older than a year', [addMonths(month, -14)], addMonths(month, -14)],
  ])('disables "‹" at the earliest month: %s', (_name, invoiceMonths, earliest) => {
    setStore({ invoiceMonths, billingReference: earliest });
    const { rerender } = render(<BillingView />);
    const prev = screen.getByRole('button', { name: 'Previous billing month' });
    expect(prev).toHaveProperty('disabled', true);
    expect(prev.title).toBe('No earlier billing months');
    setStore({ billingReference: addMonths(earliest, 1) });
    rerender(<BillingView />);
    expect(prev).toHaveProperty('disabled', false);
    expect(prev.title).toBe('Previous billing month');
  });

  it('draws a collapsed row with its badges and expands it', async () => {
    const user = userEvent.setup();
    setStore({
      invoices: [
        makeInvoice({
          month,
          locked: true,
          sentAt: `${month.slice(0, 8)}03T10:00:00Z`,
          exportCount: 1,
          invoiceNumber: 'INV-007',
        }),
      ],
      config: testConfig({ dateFormat: 'us' }),
    });
    const spies = spyActions('toggleBillingRowCollapsed');
    render(<BillingView />);
    const card = row('Acme');
    expect(within(card).getByText('Unpaid').dataset.tone).toBe('unpaid');
    expect(within(card).getByText('Locked')).toBeTruthy();
    expect(within(card).getByText(/^Sent \w+ 3$/)).toBeTruthy();
    expect(within(card).queryByText('Needs review')).toBeNull();
    expect(within(card).getByText('Exported 1x').title).toBe('This invoice has been exported 1 times as PDF or HTML');
    expect(within(card).queryByText('Mark paid')).toBeNull();
    await user.click(within(card).getByRole('button', { name: 'Show invoice controls' }));
    expect(spies.toggleBillingRowCollapsed).toHaveBeenCalledWith(`client-1-${month}`, true);
  });

  it('expanded: a fallback number needs review and offers Re-number; the actions get the shown date', async () => {
    const user = userEvent.setup();
    const invoice = makeInvoice({
      month,
      clientName: 'Acme Ltd',
      invoiceNumber: `${month.slice(0, 7)}-acme ltd`,
      amountPaid: 200,
    });
    setStore({ invoices: [invoice], billingCollapsedRows: { [`client-1-${month}`]: false } });
    const spies = spyActions('markInvoiceSent', 'toggleInvoicePaid', 'reassignInvoiceNumber');
    render(<BillingView />);
    const card = row('Acme Ltd');
    expect(within(card).getByText('Needs review')).toBeTruthy();
    expect(within(card).getByText('Balance $800.00')).toBeTruthy();
    expect(within(card).getByRole('button', { name: 'Hide invoice controls' }).getAttribute('aria-expanded')).toBe('true');
    await user.click(within(card).getByRole('button', { name: 'Mark sent' }));
    await user.click(within(card).getByRole('button', { name: 'Mark paid' }));
    await user.click(within(card).getByRole('button', { name: 'Re-number' }));
    const shown = defaultSentDate(month);
    expect(spies.markInvoiceSent).toHaveBeenCalledWith('client-1', shown);
    expect(spies.toggleInvoicePaid).toHaveBeenCalledWith('client-1', true, shown);
    expect(spies.reassignInvoiceNumber).toHaveBeenCalledWith('client-1', month);
  });

  it('an empty number shows the month and client in the details line, without Re-number', () => {
    setStore({ invoices: [makeInvoice({ month, invoiceNumber: '' })], billingCollapsedRows: { [`client-1-${month}`]: false } });
    render(<BillingView />);
    expect(screen.getByText(`${month.slice(0, 7)}-Acme`)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Re-number' })).toBeNull();
  });

  it('disables the exports with nothing to invoice, and while one runs', () => {
    setStore({
      invoices: [makeInvoice({ month, amountDue: 0 }), makeInvoice({ month, clientId: 'client-2', clientName: 'Beta' })],
      invoiceExportInProgress: `client-2-${month}-html`,
    });
    render(<BillingView />);
    const [pdf, html] = within(row('Acme')).getAllByRole('button').slice(-2) as HTMLButtonElement[];
    expect([pdf.disabled, html.disabled, pdf.title, html.title]).toEqual([
      true,
      true,
      'Nothing to invoice this month',
      'Nothing to invoice this month',
    ]);
    const beta = within(row('Beta'));
    expect(beta.getByText('HTML...')).toHaveProperty('disabled', true);
    expect(beta.getByText('PDF')).toHaveProperty('disabled', true);
  });

  it('follows the export folder setting in the HTML tooltip only', async () => {
    const user = userEvent.setup();
    setStore({ invoices: [makeInvoice({ month })] });
    const spies = spyActions('exportInvoicePdf', 'exportInvoiceHtml');
    const { rerender } = render(<BillingView />);
    expect(screen.getByText('HTML').title).toBe('Choose where to create the invoice');
    expect(screen.getByText('PDF').title).toBe('Create and open a PDF invoice');
    setStore({ config: testConfig({ exportFolder: '/out' }) });
    rerender(<BillingView />);
    expect(screen.getByText('HTML').title).toBe('Create and open HTML invoice');
    await user.click(screen.getByText('PDF'));
    await user.click(screen.getByText('HTML'));
    expect(spies.exportInvoicePdf).toHaveBeenCalledWith('client-1', month);
    expect(spies.exportInvoiceHtml).toHaveBeenCalledWith('client-1', month);
  });

  it('a picked sent date goes to the actions, and is forgotten with the view', async () => {
    const user = userEvent.setup();
    setStore({ invoices: [makeInvoice({ month })], billingCollapsedRows: { [`client-1-${month}`]: false } });
    const spies = spyActions('markInvoiceSent');
    const { unmount } = render(<BillingView />);
    await user.click(screen.getByTitle('Sent date'));
    const first = `${month.slice(0, 8)}01`;
    await user.click(screen.getByRole('button', { name: first }));
    await user.click(screen.getByRole('button', { name: 'Mark sent' }));
    expect(spies.markInvoiceSent).toHaveBeenCalledWith('client-1', first);
    unmount();
    render(<BillingView />);
    await user.click(screen.getByRole('button', { name: 'Mark sent' }));
    expect(spies.markInvoiceSent).toHaveBeenLastCalledWith('client-1', defaultSentDate(month));
  });
});
