import { describe, expect, it } from 'vitest';
import { failWith, type FakeHandler } from '../testing/fakeBridge';
import { makeClient, makeInvoice } from '../testing/fixtures';
import { row, startedStore, testConfig, testMonth, testWeek, type StoreHarness } from '../testing/storeHarness';
import { editGrid } from '../testing/storeHarness';
import { folderLabel, formatShortMonth, pdfCompatibilityWarning, pdfWarningText } from './exportTexts';
import { statusHoldMs } from './types';

const fail = failWith;

/** A started store whose native side writes every export and shows every file. */
async function exportStore(exportFolder: string, handlers: Record<string, FakeHandler> = {}): Promise<StoreHarness> {
  const h = await startedStore({
    get_config: () => testConfig({ exportFolder }),
    get_clients: () => [makeClient()],
    get_monthly_invoices: () => [makeInvoice()],
    export_period_csv: (args) => `${args.exportFolder || '/home/u/Downloads'}/vellamorth-2026-05-01-2026-05-31.csv`,
    export_invoice_pdf: (args) => `${args.exportFolder || '/home/u/Downloads'}/vellamorth-invoice-INV-001.pdf`,
    export_invoice_html: (args) => `${args.exportFolder || '/home/u/Downloads'}/vellamorth-invoice-INV-001.html`,
    export_data_backup: (args) => `${args.exportFolder || '/home/u/Downloads'}/vellamorth-backup-20260520-100000.json`,
    'plugin:opener|reveal_item_in_dir': () => null,
    'plugin:opener|open_path': () => null,
    open_export_file: () => null,
    ...handlers,
  });
  // Start-up's own green texts must not hold back the results under test.
  await h.clock.advance(statusHoldMs);
  return h;
}

const status = (h: StoreHarness) => [h.state().status, h.state().statusColor];

describe('CSV export', () => {
  it.each([[''], ['   ']])('asks for the destination when the folder setting is %j', async (folder) => {
    const h = await exportStore(folder);
    await h.state().exportCsv();
    expect(h.state().pendingExport).toEqual({ type: 'csv', title: 'CSV export', destination: '' });
    expect(status(h)).toEqual(['Confirm CSV export to your default Downloads/Documents folder', 'yellow']);
    expect(h.fake.callsOf('export_period_csv')).toEqual([]);
  });

  it('exports the month of the shown week to the set folder and shows the file', async () => {
    const h = await exportStore(' /out ');
    h.store.setState({ weekStart: '2026-05-31' });
    await h.state().exportCsv();
    expect(h.fake.callsOf('export_period_csv')).toEqual([{ reference: '2026-05-31', exportFolder: '/out' }]);
    expect(h.fake.callsOf('plugin:opener|reveal_item_in_dir')).toEqual([
      { paths: ['/out/vellamorth-2026-05-01-2026-05-31.csv'] },
    ]);
    expect(status(h)).toEqual(['CSV exported to /out/vellamorth-2026-05-01-2026-05-31.csv', 'green']);
  });

  it('saves unsaved edits first, then exports', async () => {
    const order: string[] = [];
    const h = await exportStore('/out', {
      save_week_rows: () => {
        order.push('save');
        return null;
      },
      export_period_csv: () => {
        order.push('export');
        return '/out/a.csv';
      },
    });
    editGrid(h);
    await h.state().exportCsv();
    expect(order).toEqual(['save', 'export']);
    expect(h.state().hasUnsavedChanges).toBe(false);
    // The progress text is set directly, which ends the hold of "Current week saved.".
    expect(status(h)).toEqual(['CSV exported to /out/a.csv', 'green']);
  });

  it('ends without exporting when the save before it fails', async () => {
    const h = await exportStore('/out', { save_week_rows: fail('disk full') });
    editGrid(h);
    await h.state().exportCsv();
    expect(h.fake.callsOf('export_period_csv')).toEqual([]);
    expect(status(h)).toEqual(['Save before export failed: disk full', 'red']);
    expect(h.state().hasUnsavedChanges).toBe(true);
  });

  it('reports a failed export in red', async () => {
    const h = await exportStore('/out', { export_period_csv: fail('Cannot create export folder /out: denied') });
    await h.state().exportCsv();
    expect(status(h)).toEqual(['Export failed: Cannot create export folder /out: denied', 'red']);
  });

  it('opens the file when the file manager cannot show it', async () => {
    const h = await exportStore('/out', { 'plugin:opener|reveal_item_in_dir': fail('no file manager') });
    await h.state().exportCsv();
    expect(h.fake.callsOf('plugin:opener|open_path')).toEqual([{ path: '/out/vellamorth-2026-05-01-2026-05-31.csv' }]);
    expect(status(h)).toEqual(['CSV exported to /out/vellamorth-2026-05-01-2026-05-31.csv', 'green']);
  });

  it('reports the written file in green with a note when it can be neither shown nor opened', async () => {
    const h = await exportStore('/out', {
      'plugin:opener|reveal_item_in_dir': fail('no file manager'),
      'plugin:opener|open_path': fail('no default app'),
    });
    await h.state().exportCsv();
    expect(status(h)).toEqual([
      'CSV exported to /out/vellamorth-2026-05-01-2026-05-31.csv (could not show it: no default app)',
      'green',
    ]);
  });
});

describe('invoice export', () => {
  it('exports an unlocked invoice at once, marks the row while it runs and opens the completed dialog', async () => {
    let during: unknown[] = [];
    const h = await exportStore('/out', {
      export_invoice_pdf: (args) => {
        during = [h.state().invoiceExportInProgress, h.state().status];
        expect(args).toEqual({ clientId: 'client-1', month: testMonth, exportFolder: '/out' });
        return '/out/vellamorth-invoice-INV-001.pdf';
      },
      get_monthly_invoices: () => [makeInvoice({ exportCount: h.fake.callsOf('export_invoice_pdf').length })],
    });
    await h.state().exportInvoicePdf('client-1', testMonth);
    expect(during).toEqual([`client-1-${testMonth}-pdf`, 'Creating invoice PDF in /out...']);
    expect(h.state().invoices[0].exportCount).toBe(1);
    expect(h.state().completedExport).toEqual({
      format: 'PDF',
      path: '/out/vellamorth-invoice-INV-001.pdf',
      title: 'PDF invoice generated',
      message: 'Acme invoice for May 2026 was created.',
    });
    expect(h.state().invoiceExportInProgress).toBe('');
    expect(status(h)).toEqual(['PDF invoice generated for Acme May 2026.', 'green']);
    expect(h.fake.callsOf('plugin:opener|reveal_item_in_dir')).toEqual([]);
  });

  it('sends HTML without the print script', async () => {
    const h = await exportStore('/out');
    await h.state().exportInvoiceHtml('client-1', testMonth);
    expect(h.fake.callsOf('export_invoice_html')).toEqual([
      { clientId: 'client-1', month: testMonth, exportFolder: '/out', autoPrint: false },
    ]);
    expect(h.state().completedExport).toMatchObject({ format: 'HTML', title: 'HTML invoice generated' });
  });

  it.each([
    ['no folder', '', false, 'pdf', 'Create invoice PDF', 'Confirm invoice export to your default Downloads/Documents folder'],
    [
      'no folder, HTML',
      '',
      false,
      'html',
      'Create invoice HTML',
      'Confirm invoice export to your default Downloads/Documents folder',
    ],
    ['a locked invoice', '/out', true, 'pdf', 'Re-export locked invoice', 'Confirm re-export of locked invoice.'],
  ] as const)('asks for the destination for %s', async (_name, folder, locked, format, title, text) => {
    const h = await exportStore(folder, { get_monthly_invoices: () => [makeInvoice({ locked })] });
    await (format === 'pdf' ? h.state().exportInvoicePdf : h.state().exportInvoiceHtml)('client-1', testMonth);
    expect(h.state().pendingExport).toEqual({
      type: 'invoice',
      title,
      destination: folder,
      clientId: 'client-1',
      month: testMonth,
      locked,
      format,
    });
    expect(status(h)).toEqual([text, 'yellow']);
    expect(h.fake.callsOf('export_invoice_pdf')).toEqual([]);
  });

  it('reports a failed export, clears the marker and opens no dialog', async () => {
    const h = await exportStore('/out', { export_invoice_pdf: fail('Client not found') });
    await h.state().exportInvoicePdf('client-1', testMonth);
    expect(status(h)).toEqual(['Invoice export failed: Client not found', 'red']);
    expect(h.state()).toMatchObject({ invoiceExportInProgress: '', completedExport: null });
  });

  it.each([
    ['U+0142 in the billing address', 'ul. Długa 1', undefined],
    ['U+2192 in the billing address', 'A → B', pdfWarningText],
    ['only the allowed marks', '€ – ’', undefined],
  ])('warns about PDF characters: %s', async (_name, billingAddress, warning) => {
    const h = await exportStore('/out', { get_clients: () => [makeClient({ billingAddress })] });
    await h.state().exportInvoicePdf('client-1', testMonth);
    expect(h.state().completedExport?.warning).toBe(warning);
    await h.state().exportInvoiceHtml('client-1', testMonth);
    expect(h.state().completedExport?.warning).toBeUndefined();
  });
});

describe('the destination dialog', () => {
  it('confirms an HTML export with the destination trimmed and its own progress text', async () => {
    let during = '';
    const h = await exportStore('', {
      export_invoice_html: (args) => {
        during = h.state().status;
        return `${args.exportFolder}/x.html`;
      },
    });
    await h.state().exportInvoiceHtml('client-1', testMonth);
    h.state().setPendingExportDestination('  /chosen  ');
    expect(h.state().pendingExport?.destination).toBe('  /chosen  ');
    await h.state().confirmPendingExport();
    expect(h.state().pendingExport).toBeNull();
    expect(during).toBe('Exporting invoice HTML to /chosen...');
    expect(h.fake.callsOf('export_invoice_html')[0]).toEqual({
      clientId: 'client-1',
      month: testMonth,
      exportFolder: '/chosen',
      autoPrint: false,
    });
    expect(h.state().completedExport?.path).toBe('/chosen/x.html');
  });

  it('sends a destination of spaces as the empty folder for a CSV', async () => {
    const h = await exportStore('');
    await h.state().exportCsv();
    h.state().setPendingExportDestination('   ');
    await h.state().confirmPendingExport();
    expect(h.fake.callsOf('export_period_csv')).toEqual([{ reference: testWeek, exportFolder: '' }]);
    expect(status(h)[1]).toBe('green');
  });

  it('refuses an invoice record without its details', async () => {
    const h = await exportStore('');
    h.store.setState({ pendingExport: { type: 'invoice', title: 'Create invoice PDF', destination: '' } });
    await h.state().confirmPendingExport();
    expect(status(h)).toEqual(['Invoice export failed: missing invoice details', 'red']);
  });

  it('reports a failed confirmed CSV export as an export failure', async () => {
    const h = await exportStore('', { export_period_csv: fail('denied') });
    await h.state().exportCsv();
    await h.state().confirmPendingExport();
    expect(status(h)).toEqual(['Export failed: denied', 'red']);
  });

  it.each([
    ['an invoice export', 'invoice', 'Invoice export cancelled'],
    ['a CSV export', 'csv', 'CSV export cancelled'],
  ] as const)('cancels %s', async (_name, type, text) => {
    const h = await exportStore('');
    h.store.setState({ pendingExport: { type, title: 't', destination: '' } });
    h.state().cancelPendingExport();
    expect(h.state().pendingExport).toBeNull();
    expect(status(h)).toEqual([text, 'yellow']);
  });
});

describe('the completed dialog', () => {
  const completedExport = { format: 'PDF' as const, path: '/out/a.pdf', title: 'PDF invoice generated', message: 'm' };

  it.each([
    ['opens the file', 'openCompletedExport', {}, 'Opened PDF invoice in the default app.', 'green'],
    [
      'reports a failed open',
      'openCompletedExport',
      { open_export_file: fail('File does not exist: /out/a.pdf') },
      'Open file failed: File does not exist: /out/a.pdf',
      'red',
    ],
    ['shows the file in its folder', 'revealCompletedExport', {}, 'Shown in folder.', 'green'],
    [
      'reports when neither showing nor opening works',
      'revealCompletedExport',
      { 'plugin:opener|reveal_item_in_dir': fail('a'), 'plugin:opener|open_path': fail('b') },
      'Show in folder failed: b',
      'red',
    ],
  ] as const)('%s and stays open', async (_name, action, handlers, text, color) => {
    const h = await exportStore('/out', handlers as Record<string, FakeHandler>);
    h.store.setState({ completedExport });
    await h.state()[action]();
    expect(status(h)).toEqual([text, color]);
    expect(h.state().completedExport).toEqual(completedExport);
    h.state().dismissCompletedExport();
    expect(h.state().completedExport).toBeNull();
  });
});

describe('backup and restore', () => {
  it('writes the backup to the chosen folder, else the setting, and shows it', async () => {
    const h = await exportStore('/settings-folder');
    await h.state().exportDataBackup('  ');
    await h.state().exportDataBackup(' /chosen ');
    expect(h.fake.callsOf('export_data_backup')).toEqual([{ exportFolder: '/settings-folder' }, { exportFolder: '/chosen' }]);
    expect(status(h)).toEqual(['Backup exported to /chosen/vellamorth-backup-20260520-100000.json', 'green']);
  });

  it('does not save the grid first', async () => {
    const h = await exportStore('/out');
    editGrid(h);
    await h.state().exportDataBackup('');
    expect(h.fake.callsOf('save_week_rows')).toEqual([]);
  });

  it('reports a failed backup and ends with its error', async () => {
    const h = await exportStore('/out', { export_data_backup: fail('Cannot create export folder /out: denied') });
    await expect(h.state().exportDataBackup('')).rejects.toBe('Cannot create export folder /out: denied');
    expect(status(h)).toEqual(['Backup export failed: Cannot create export folder /out: denied', 'red']);
  });

  it('keeps a written backup a success when it can be neither shown nor opened', async () => {
    const h = await exportStore('/out', {
      'plugin:opener|reveal_item_in_dir': fail('a'),
      'plugin:opener|open_path': fail('b'),
    });
    await expect(h.state().exportDataBackup('')).resolves.toBeUndefined();
    expect(status(h)).toEqual([
      'Backup exported to /out/vellamorth-backup-20260520-100000.json (could not show it: b)',
      'green',
    ]);
  });

  it('restores: settings and clients reloaded, the current week shown, history and selection cleared', async () => {
    const restoredClient = makeClient({ id: 'restored', name: 'Restored' });
    const h = await exportStore('/out', {
      restore_data_backup: () => null,
      get_config: () => testConfig({ weekStartDay: 0, compactView: true }),
    });
    editGrid(h);
    const restoredRows = [row('restored', 'General', ['4'])];
    h.fake.on('get_clients', () => [restoredClient]).on('get_week_rows', () => restoredRows);
    h.store.setState({ weekStart: '2026-04-06', editingClient: makeClient() });
    await h.state().restoreDataBackup('/b.json');
    expect(h.fake.callsOf('restore_data_backup')).toEqual([{ backupPath: '/b.json' }]);
    expect(h.state()).toMatchObject({
      clients: [restoredClient],
      weekStart: '2026-05-17',
      compactView: true,
      undoStack: [],
      redoStack: [],
      hasUnsavedChanges: false,
      editingClient: null,
      isLoading: false,
    });
    expect(h.fake.callsOf('get_week_rows').at(-1)).toEqual({ weekStart: '2026-05-17' });
    // The week's reload shows the restored rows but leaves the restore's own confirmation.
    expect(h.state().rows).toEqual(restoredRows);
    expect(status(h)).toEqual(['Backup restored.', 'green']);
    // The dropped edits never reach the restored data.
    expect(h.fake.callsOf('save_week_rows')).toEqual([]);
  });

  it('reports a failed restore, changes nothing and ends with its error', async () => {
    const text = 'Backup is not a valid Vellamorth data file: EOF while parsing a value at line 1 column 0';
    const h = await exportStore('/out', { restore_data_backup: fail(text) });
    const clients = h.state().clients;
    await expect(h.state().restoreDataBackup('/b.json')).rejects.toBe(text);
    expect(h.state()).toMatchObject({
      clients,
      isLoading: false,
      status: `Backup restore failed: ${text}`,
      statusColor: 'red',
    });
  });
});

describe('export texts', () => {
  it.each([
    ['', 'your default Downloads/Documents folder'],
    ['  ', 'your default Downloads/Documents folder'],
    [' /out ', '/out'],
  ])('folderLabel(%j)', (folder, label) => expect(folderLabel(folder)).toBe(label));

  it.each([
    ['2026-03-01', 'Mar 2026'],
    ['2026-12', 'Dec 2026'],
    ['March', 'March'],
    ['', ''],
  ])('formatShortMonth(%j)', (text, shown) => expect(formatShortMonth(text)).toBe(shown));

  it('looks at the settings, the invoice and the client, counting surrogate pairs as one character', () => {
    const invoice = makeInvoice();
    const client = makeClient();
    expect(pdfCompatibilityWarning(true, testConfig({ consultantName: 'Ada 😀' }), invoice, client)).toBe(pdfWarningText);
    expect(pdfCompatibilityWarning(true, testConfig(), makeInvoice({ clientName: 'Ωmega' }), client)).toBe(pdfWarningText);
    expect(pdfCompatibilityWarning(true, testConfig(), invoice, makeClient({ purchaseOrder: 'PO ɐ' }))).toBe(pdfWarningText);
    expect(
      pdfCompatibilityWarning(true, testConfig({ consultantName: 'Zoë ɏ £ ¥ \u00a0 “ ” ‘ —' }), invoice, client),
    ).toBeUndefined();
    expect(pdfCompatibilityWarning(false, testConfig({ consultantName: '→' }), invoice, client)).toBeUndefined();
    // The tax label and notes are not looked at.
    expect(pdfCompatibilityWarning(true, testConfig({ taxLabel: '→' }), invoice, client)).toBeUndefined();
  });
});
