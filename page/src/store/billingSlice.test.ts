import { describe, expect, it } from 'vitest';
import { deferred, startedStore, testMonth } from '../testing/storeHarness';

describe('refreshing the invoices', () => {
  it('keeps only the collapsed entries of the invoices received; a failure drops them all', async () => {
    const h = await startedStore({
      get_monthly_invoices: () => [{ clientId: 'c1', month: testMonth }],
      get_invoice_months: () => ['2026-04-01', testMonth],
    });
    h.store.setState({ billingCollapsedRows: { 'c1-2026-05-01': true, 'c2-2026-05-01': false } });
    await h.state().refreshInvoices();
    expect(h.state()).toMatchObject({
      invoiceMonths: ['2026-04-01', testMonth],
      billingCollapsedRows: { 'c1-2026-05-01': true },
    });
    h.fake.on('get_monthly_invoices', () => {
      throw 'write failed';
    });
    await h.state().refreshInvoices();
    expect(h.state()).toMatchObject({ invoices: [], invoiceMonths: ['2026-04-01', testMonth], billingCollapsedRows: {} });
  });

  it('drops invoices that arrive after the billing month moved on', async () => {
    const h = await startedStore();
    const april = deferred<unknown>();
    h.fake.on('get_monthly_invoices', (args) =>
      args.reference === '2026-04-01' ? april.promise : [{ clientId: 'c1', month: args.reference }],
    );
    h.store.setState({ invoiceMonths: ['2026-01-01'] });
    const back = h.state().prevBillingMonth();
    await h.settle();
    await h.state().nextBillingMonth();
    april.resolve([{ clientId: 'c1', month: '2026-04-01' }]);
    await back;
    expect(h.state()).toMatchObject({ billingReference: testMonth, invoices: [{ month: testMonth }] });
  });
});

describe('billing months', () => {
  it.each([
    ['no invoice months: twelve months back', [], '2025-05-01'],
    // Months before the first invoiced one stay reachable: opening a month creates its invoices.
    ['invoice months within the year: still twelve months back', ['2026-03-01', '2026-02-01', '2026-04-01'], '2025-05-01'],
    ['an invoice month older than a year, whatever the order', ['2026-03-01', '2024-11-01', '2026-04-01'], '2024-11-01'],
  ])('%s', async (_name, months, earliest) => {
    const h = await startedStore({ get_invoice_months: () => months });
    for (let i = 0; i < 20; i += 1) await h.state().prevBillingMonth();
    expect(h.state()).toMatchObject({ billingReference: earliest, status: 'No earlier billing months.', statusColor: 'gray' });
  });

  it('moves on without a limit and back home', async () => {
    const h = await startedStore();
    await h.state().nextBillingMonth();
    await h.state().nextBillingMonth();
    expect(h.state().billingReference).toBe('2026-07-01');
    await h.state().homeBillingMonth();
    expect(h.state().billingReference).toBe(testMonth);
    expect(h.fake.callsOf('get_monthly_invoices').map((a) => a.reference)).toEqual([
      testMonth,
      '2026-06-01',
      '2026-07-01',
      testMonth,
    ]);
  });
});

describe('collapsed rows', () => {
  it('collapses and expands Billing rows from their default state', async () => {
    const h = await startedStore();
    h.state().toggleBillingRowCollapsed('c1-2026-05-01', true);
    expect(h.state().billingCollapsedRows).toEqual({ 'c1-2026-05-01': false });
    h.state().toggleBillingRowCollapsed('c1-2026-05-01', true);
    h.state().toggleBillingRowCollapsed('c2-2026-05-01', false);
    expect(h.state().billingCollapsedRows).toEqual({ 'c1-2026-05-01': true, 'c2-2026-05-01': true });
  });
});
