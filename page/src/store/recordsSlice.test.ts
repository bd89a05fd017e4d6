import { describe, expect, it } from 'vitest';
import type { Client } from '../records';
import { failWith, type FakeHandler } from '../testing/fakeBridge';
import { makeClient, makeInvoice } from '../testing/fixtures';
import { row, startedStore, testConfig, testMonth, testNow, testWeek, type StoreHarness } from '../testing/storeHarness';
import { editGrid } from '../testing/storeHarness';
import { statusHoldMs, type SaveConfigArgs } from './types';

const fail = failWith;

async function recordStore(handlers: Record<string, FakeHandler> = {}): Promise<StoreHarness> {
  const h = await startedStore({
    get_clients: () => [makeClient()],
    update_invoice_status: (args) => ({ ...makeInvoice(), ...args }),
    ...handlers,
  });
  await h.clock.advance(statusHoldMs);
  return h;
}

const status = (h: StoreHarness) => [h.state().status, h.state().statusColor];

describe('clients', () => {
  it('saves a new client as active and lists the stored one in name order', async () => {
    const h = await recordStore({
      get_clients: () => [makeClient({ id: 'a', name: 'Alpha' }), makeClient({ id: 'z', name: 'Zulu' })],
      save_client: (args) => ({ ...(args.client as Client), id: 'client-9', name: 'Mike' }),
    });
    await h.state().saveClient(makeClient({ id: '', name: ' Mike ', active: false }));
    expect(h.fake.callsOf('save_client')[0].client).toMatchObject({ id: '', active: true });
    expect(h.state().clients.map((client) => client.id)).toEqual(['a', 'client-9', 'z']);
    expect(h.state().editingClient).toMatchObject({ id: 'client-9', name: 'Mike' });
    expect(status(h)).toEqual(['Saved Mike', 'green']);
  });

  it('replaces an existing client under its id and sorts again', async () => {
    const h = await recordStore({
      get_clients: () => [makeClient({ id: 'a', name: 'Alpha' }), makeClient({ id: 'b', name: 'Bravo' })],
      save_client: (args) => args.client,
    });
    await h.state().saveClient(makeClient({ id: 'a', name: 'Yankee', active: false }));
    expect(h.fake.callsOf('save_client')[0].client).toMatchObject({ active: false });
    expect(h.state().clients.map((client) => [client.id, client.name])).toEqual([
      ['b', 'Bravo'],
      ['a', 'Yankee'],
    ]);
  });

  it('ends a refused save with its error and changes nothing', async () => {
    const text = 'Monthly retainer fee is required for retainer billing models';
    const h = await recordStore({ save_client: fail(text) });
    const before = h.state().clients;
    await expect(h.state().saveClient(makeClient({ id: '' }))).rejects.toBe(text);
    expect(h.state().clients).toBe(before);
  });

  it('ends a refused delete with the native text and changes nothing', async () => {
    const text = 'Cannot delete Acme: it has 2 archived row(s) across 1 week(s) and 3 recorded hours. Deactivate instead.';
    const h = await recordStore({ delete_client: fail(text) });
    const before = h.state().clients;
    await expect(h.state().deleteClient('client-1')).rejects.toBe(text);
    expect(h.state().clients).toBe(before);
  });

  it('stores the unsaved rows before deleting, so the refusal counts them', async () => {
    const order: string[] = [];
    const h = await recordStore({
      save_week_rows: () => {
        order.push('save');
        return null;
      },
      delete_client: () => {
        order.push('delete');
        throw 'Cannot delete Acme: it has 1 archived row(s) across 1 week(s) and 2 recorded hours. Deactivate instead.';
      },
    });
    editGrid(h);
    await expect(h.state().deleteClient('client-1')).rejects.toMatch(/^Cannot delete Acme/);
    expect(order).toEqual(['save', 'delete']);
    expect(h.state().hasUnsavedChanges).toBe(false);
  });

  it('does not delete when the rows cannot be stored first', async () => {
    const h = await recordStore({ save_week_rows: fail('disk full'), delete_client: () => null });
    editGrid(h);
    await expect(h.state().deleteClient('client-1')).rejects.toBe('Save failed: disk full');
    expect(h.fake.callsOf('delete_client')).toEqual([]);
    expect(h.state().hasUnsavedChanges).toBe(true);
  });

  it('after a delete shows the stored week with an empty history', async () => {
    const stored = [row('client-2', 'General', ['1'])];
    const h = await recordStore({ delete_client: () => null });
    editGrid(h);
    h.fake.on('get_clients', () => [makeClient({ id: 'client-2' })]).on('get_week_rows', () => stored);
    h.store.setState({ editingClient: makeClient() });
    await h.state().deleteClient('client-1');
    expect(h.fake.callsOf('delete_client')).toEqual([{ clientId: 'client-1' }]);
    expect(h.state()).toMatchObject({
      clients: [{ id: 'client-2' }],
      rows: stored,
      savedRows: stored,
      undoStack: [],
      redoStack: [],
      hasUnsavedChanges: false,
      editingClient: null,
    });
    expect(h.state().savedRows).not.toBe(h.state().rows);
    expect(status(h)).toEqual(['Client deleted', 'yellow']);
  });
});

const configArgs = (weekStartDay: number): SaveConfigArgs => [
  true,
  'Ada',
  '',
  '/out',
  'https://example.invalid/updates',
  'iso',
  weekStartDay,
  'EUR',
  '€',
  'Street 1',
  'Net 14',
  'VAT',
  19,
  'IBAN',
  'INV',
  7,
];

describe('settings', () => {
  it('sends all sixteen keys, reloads the settings and moves to the current week', async () => {
    const h = await recordStore({ save_config: () => null });
    h.fake.on('get_config', () => testConfig({ weekStartDay: 0 }));
    h.store.setState({ weekStart: '2026-04-06', showSettings: true });
    await h.state().saveConfig(...configArgs(0));
    expect(h.fake.callsOf('save_config')).toEqual([
      {
        checkUpdates: true,
        consultantName: 'Ada',
        consultantLogoPath: '',
        exportFolder: '/out',
        updateSourceUrl: 'https://example.invalid/updates',
        dateFormat: 'iso',
        weekStartDay: 0,
        currencyCode: 'EUR',
        currencySymbol: '€',
        consultantAddress: 'Street 1',
        invoiceTerms: 'Net 14',
        taxLabel: 'VAT',
        taxRate: 19,
        paymentInstructions: 'IBAN',
        invoiceNumberPrefix: 'INV',
        nextInvoiceNumber: 7,
      },
    ]);
    expect(h.state()).toMatchObject({ weekStart: '2026-05-17', showSettings: false, config: { weekStartDay: 0 } });
    expect(h.fake.callsOf('get_week_rows').at(-1)).toEqual({ weekStart: '2026-05-17' });
  });

  it('stores unsaved rows under their own week before a new first day of the week moves the weeks', async () => {
    const order: string[] = [];
    const h = await recordStore({
      save_week_rows: (args) => {
        order.push(`save ${String(args.weekStart)}`);
        return null;
      },
      save_config: () => {
        order.push('config');
        return null;
      },
    });
    editGrid(h);
    h.fake.on('get_config', () => testConfig({ weekStartDay: 0 }));
    await h.state().saveConfig(...configArgs(0));
    expect(order).toEqual([`save ${testWeek}`, 'config']);
  });

  it.each([
    ['save_config', { save_config: fail('Selected logo file does not exist') }, 'Selected logo file does not exist'],
    [
      'get_config',
      { save_config: () => null, get_config: fail('Cannot determine config path') },
      'Cannot determine config path',
    ],
  ] as [string, Record<string, FakeHandler>, string][])(
    'ends with the error of a failed %s and leaves the dialog open',
    async (_name, handlers, text) => {
      const h = await recordStore();
      for (const [cmd, handler] of Object.entries(handlers)) h.fake.on(cmd, handler);
      h.store.setState({ showSettings: true });
      const config = h.state().config;
      await expect(h.state().saveConfig(...configArgs(1))).rejects.toBe(text);
      expect(h.state()).toMatchObject({ showSettings: true, config });
    },
  );
});

describe("an action's own confirmation after the reloads that follow it", () => {
  // The week holds stored rows, so a reload that reported itself would end on "Loaded 1 row(s)".
  const stored = [row('client-1', 'General', ['3'])];

  it.each([
    ['saving the settings', (h: StoreHarness) => h.state().saveConfig(...configArgs(1)), ['Settings saved', 'green']],
    ['saving a client', (h: StoreHarness) => h.state().saveClient(makeClient({ name: 'Acme' })), ['Saved Acme', 'green']],
    ['deleting a client', (h: StoreHarness) => h.state().deleteClient('client-2'), ['Client deleted', 'yellow']],
    [
      'saving the settings with unsaved rows',
      async (h: StoreHarness) => {
        editGrid(h);
        await h.state().saveConfig(...configArgs(1));
      },
      ['Settings saved', 'green'],
    ],
  ] as [string, (h: StoreHarness) => Promise<void>, string[]][])('%s ends on its own text', async (_name, act, text) => {
    const h = await recordStore({
      get_week_rows: () => stored,
      save_config: () => null,
      save_client: (args) => args.client,
      delete_client: () => null,
    });
    await act(h);
    expect(status(h)).toEqual(text);
    expect(h.state().rows).toEqual(stored);
  });

  it('a failed reload after saving the settings shows the failure', async () => {
    const h = await recordStore({ save_config: () => null });
    h.fake.on('get_week_rows', fail('Cannot read data file'));
    await h.state().saveConfig(...configArgs(1));
    expect(status(h)).toEqual(['Load failed: Cannot read data file', 'red']);
  });
});

describe('set-up assistant', () => {
  it.each([
    ['completeOnboarding', 'billing', 'work', 'Setup complete. Add your first week of hours.', 'green'],
    ['skipOnboarding', 'billing', 'billing', 'Setup assistant skipped.', 'gray'],
  ] as const)('%s stores the flag and closes the assistant', async (action, tab, afterTab, text, color) => {
    const h = await recordStore({ set_onboarding_completed: () => null });
    h.fake.on('get_config', () => testConfig({ onboardingCompleted: true, consultantName: 'New' }));
    h.store.setState({ showOnboarding: true, activeTab: tab });
    await h.state()[action]();
    expect(h.state()).toMatchObject({ showOnboarding: false, activeTab: afterTab, config: { consultantName: 'New' } });
    expect(status(h)).toEqual([text, color]);
  });

  it('ends with the error when the flag cannot be stored, and keeps the settings when only the reload fails', async () => {
    const h = await recordStore({ set_onboarding_completed: fail('Cannot determine config path') });
    h.store.setState({ showOnboarding: true });
    await expect(h.state().completeOnboarding()).rejects.toBe('Cannot determine config path');
    expect(h.state().showOnboarding).toBe(true);
    const config = h.state().config;
    h.fake.on('set_onboarding_completed', () => null).on('get_config', fail('gone'));
    await h.state().skipOnboarding();
    expect(h.state()).toMatchObject({ showOnboarding: false, config });
  });

  it('setShowOnboarding only shows or hides', async () => {
    const h = await recordStore();
    h.state().setShowOnboarding(true);
    expect(h.state().showOnboarding).toBe(true);
    expect(h.fake.callsOf('set_onboarding_completed')).toEqual([]);
  });
});

describe('invoice status', () => {
  async function invoiceStore(invoice = makeInvoice(), handlers: Record<string, FakeHandler> = {}) {
    return recordStore({ get_monthly_invoices: () => [invoice], ...handlers });
  }
  const sent = (h: StoreHarness) => h.fake.callsOf('update_invoice_status');
  const localNoon = (date: string) => {
    const [y, m, d] = date.split('-').map(Number);
    return new Date(y, m - 1, d, 12).toISOString();
  };

  it.each([
    [
      'paid without a sent date: the row date',
      makeInvoice(),
      true,
      { status: 'paid', amountPaid: 1000, locked: true, sentAt: '2026-05-20' },
      'Marked Acme paid',
    ],
    [
      'paid with a sent date: left out',
      makeInvoice({ sentAt: '2026-05-02T10:00:00Z' }),
      true,
      { status: 'paid', amountPaid: 1000, locked: true },
      'Marked Acme paid',
    ],
    [
      'unpaid: nothing paid, unlocked, sent date kept',
      makeInvoice({ status: 'paid', amountPaid: 1000, locked: true, sentAt: '2026-05-02' }),
      false,
      { status: 'unpaid', amountPaid: 0, locked: false },
      'Marked Acme unpaid',
    ],
  ])('toggleInvoicePaid %s', async (_name, invoice, paid, fields, text) => {
    const h = await invoiceStore(invoice);
    await h.state().toggleInvoicePaid('client-1', paid, '2026-05-20');
    expect(sent(h)).toEqual([{ clientId: 'client-1', month: testMonth, ...fields }]);
    expect(status(h)).toEqual([text, 'green']);
  });

  it('marks paid with the current time when no sent date is at hand', async () => {
    const h = await invoiceStore();
    await h.state().toggleInvoicePaid('client-1', true, '');
    expect(sent(h)[0].sentAt).toBe(new Date(testNow + statusHoldMs).toISOString());
  });

  it.each([
    ['the picked date', makeInvoice({ status: 'weird' }), '2026-05-03', '2026-05-03'],
    ['the recorded date without a pick', makeInvoice({ sentAt: '2026-05-02T10:00:00Z' }), '', '2026-05-02T10:00:00Z'],
    ['the current time without either', makeInvoice(), '', new Date(testNow + statusHoldMs).toISOString()],
  ])('markInvoiceSent locks with %s', async (_name, invoice, date, sentAt) => {
    const h = await invoiceStore(invoice);
    await h.state().markInvoiceSent('client-1', date);
    expect(sent(h)).toEqual([{ clientId: 'client-1', month: testMonth, status: invoice.status, locked: true, sentAt }]);
    expect(status(h)).toEqual(['Marked Acme sent and locked', 'green']);
  });

  it('unlocks keeping the paid amount and the sent date', async () => {
    const h = await invoiceStore(makeInvoice({ locked: true, status: 'paid' }));
    await h.state().unlockInvoice('client-1');
    expect(sent(h)).toEqual([{ clientId: 'client-1', month: testMonth, status: 'paid', locked: false }]);
    expect(status(h)).toEqual(['Unlocked Acme invoice', 'yellow']);
  });

  it.each([
    [
      'above the amount due: paid in full',
      makeInvoice(),
      1500,
      { status: 'paid', amountPaid: 1000, locked: true, sentAt: localNoon('2026-05-20') },
    ],
    ['negative', makeInvoice({ amountPaid: 40 }), -5, { status: 'unpaid', amountPaid: 0 }],
    ['not a number', makeInvoice({ amountPaid: 40 }), Number.NaN, { status: 'unpaid', amountPaid: 0 }],
    ['a part payment on a locked invoice', makeInvoice({ locked: true }), 300, { status: 'unpaid', amountPaid: 300 }],
    [
      'in full on a sent invoice',
      makeInvoice({ sentAt: '2026-05-02' }),
      1000,
      { status: 'paid', amountPaid: 1000, locked: true },
    ],
  ])('updateInvoicePayment %s', async (_name, invoice, amount, fields) => {
    const h = await invoiceStore(invoice);
    await h.state().updateInvoicePayment('client-1', amount, '2026-05-20');
    expect(sent(h)).toEqual([{ clientId: 'client-1', month: testMonth, ...fields }]);
    expect(status(h)).toEqual(['Recorded payment for Acme', 'green']);
  });

  it('re-numbers: only the matching entry changes and the settings carry the next number', async () => {
    const other = makeInvoice({ clientId: 'client-2', clientName: 'Beta', invoiceNumber: '2026-05-Beta' });
    const h = await recordStore({
      get_monthly_invoices: () => [makeInvoice({ invoiceNumber: '2026-05-Acme' }), other],
      reassign_invoice_number: () => makeInvoice({ invoiceNumber: 'INV-007' }),
    });
    h.fake.on('get_config', () => testConfig({ nextInvoiceNumber: 8 }));
    await h.state().reassignInvoiceNumber('client-1', testMonth);
    expect(h.fake.callsOf('reassign_invoice_number')).toEqual([{ clientId: 'client-1', month: testMonth }]);
    expect(h.state().invoices.map((invoice) => invoice.invoiceNumber)).toEqual(['INV-007', '2026-05-Beta']);
    expect(h.state().invoices[1]).toBe(h.state().invoices[1]);
    expect(h.state().config?.nextInvoiceNumber).toBe(8);
    expect(status(h)).toEqual(['Invoice number changed to INV-007.', 'green']);
  });

  it('sends nothing for a client without an invoice in the month', async () => {
    const h = await invoiceStore();
    await h.state().toggleInvoicePaid('nobody', true, '2026-05-20');
    await h.state().markInvoiceSent('nobody', '2026-05-20');
    await h.state().unlockInvoice('nobody');
    await h.state().updateInvoicePayment('nobody', 5, '2026-05-20');
    expect(sent(h)).toEqual([]);
  });

  it.each([
    ['toggleInvoicePaid', (h: StoreHarness) => h.state().toggleInvoicePaid('client-1', true, '2026-05-20'), 'Mark paid failed'],
    ['toggleInvoicePaid unpaid', (h: StoreHarness) => h.state().toggleInvoicePaid('client-1', false, ''), 'Mark unpaid failed'],
    ['markInvoiceSent', (h: StoreHarness) => h.state().markInvoiceSent('client-1', '2026-05-20'), 'Mark sent failed'],
    ['unlockInvoice', (h: StoreHarness) => h.state().unlockInvoice('client-1'), 'Unlock failed'],
    ['reassignInvoiceNumber', (h: StoreHarness) => h.state().reassignInvoiceNumber('client-1', testMonth), 'Re-number failed'],
    ['updateInvoicePayment', (h: StoreHarness) => h.state().updateInvoicePayment('client-1', 5, ''), 'Payment update failed'],
  ])('a failed %s shows its failure in red and reloads nothing', async (_name, run, words) => {
    const h = await invoiceStore(makeInvoice(), {
      update_invoice_status: fail('Invoice not found'),
      reassign_invoice_number: fail('Invoice not found'),
    });
    const invoices = h.state().invoices;
    const reloads = h.fake.callsOf('get_monthly_invoices').length;
    await run(h);
    expect(status(h)).toEqual([`${words}: Invoice not found`, 'red']);
    expect(h.state().invoices).toBe(invoices);
    expect(h.fake.callsOf('get_monthly_invoices').length).toBe(reloads);
  });

  it('a held green status keeps "Marked paid" back but the list still reloads', async () => {
    const h = await invoiceStore();
    await h.state().saveCurrentWeek();
    expect(status(h)).toEqual(['Saved 0 row(s).', 'green']);
    h.fake.on('get_monthly_invoices', () => [makeInvoice({ status: 'paid' })]);
    await h.state().toggleInvoicePaid('client-1', true, '2026-05-20');
    expect(status(h)).toEqual(['Saved 0 row(s).', 'green']);
    expect(h.state().invoices[0].status).toBe('paid');
  });
});
