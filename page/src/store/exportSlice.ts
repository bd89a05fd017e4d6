/** CSV, invoice documents, backup and restore, with the export destination and completion records. */
import { errorText } from '../bridge';
import * as commands from '../commands';
import { currentWeekStart } from '../lib/dates';
import { viewPrefsFrom } from './appSlice';
import { refreshBurnAndInvoices } from './billingSlice';
import {
  folderLabel,
  invoiceMonthText,
  invoiceName,
  pdfCompatibilityWarning,
  showExportedFile,
  writtenFileStatus,
} from './exportTexts';
import { applyStatusUpdate, setStatus } from './status';
import { statusHoldMs, type CompletedExport, type ExportActions, type SliceContext } from './types';
import type { WeekFunctions } from './weekSlice';

type InvoiceFormat = 'pdf' | 'html';

export function createExportSlice(
  ctx: SliceContext,
  fns: Pick<WeekFunctions, 'flushPendingSave' | 'settleAutosave' | 'loadShownWeek'>,
): ExportActions {
  const { set, get } = ctx;
  const settingsFolder = () => (get().config?.exportFolder ?? '').trim();
  const findInvoice = (clientId: string, month: string) =>
    get().invoices.find((invoice) => invoice.clientId === clientId && invoice.month === month);

  /** Writes the CSV of the shown week's month and shows it; every failure is one red text. */
  const runCsv = async (folder: string) => {
    setStatus(ctx, `Exporting CSV to ${folderLabel(folder)}...`, 'gray');
    let path: string;
    try {
      path = await commands.exportPeriodCsv(get().weekStart, folder);
    } catch (error) {
      setStatus(ctx, `Export failed: ${errorText(error)}`, 'red');
      return;
    }
    applyStatusUpdate(ctx, { status: await writtenFileStatus('CSV exported to', path), statusColor: 'green' }, statusHoldMs);
  };

  /**
   * Writes one invoice document, reloads the month's invoices (the export count changed) and
   * opens the completed dialog. `nameFromEarlier` lets a direct export name the invoice from
   * the list before the reload when the reloaded one is missing.
   */
  const runInvoice = async (
    clientId: string,
    month: string,
    format: InvoiceFormat,
    folder: string,
    progress: string,
    nameFromEarlier: boolean,
  ) => {
    const earlier = findInvoice(clientId, month);
    set({ invoiceExportInProgress: `${clientId}-${month}-${format}` });
    setStatus(ctx, progress, 'gray');
    let path: string;
    try {
      path =
        format === 'pdf'
          ? await commands.exportInvoicePdf(clientId, month, folder)
          : await commands.exportInvoiceHtml(clientId, month, folder, false);
    } catch (error) {
      setStatus(ctx, `Invoice export failed: ${errorText(error)}`, 'red', { invoiceExportInProgress: '' });
      return;
    }
    await get().refreshInvoices();
    const refreshed = findInvoice(clientId, month);
    const named = refreshed ?? (nameFromEarlier ? earlier : undefined);
    const shownFormat: CompletedExport['format'] = format === 'pdf' ? 'PDF' : 'HTML';
    const name = invoiceName(named);
    const monthText = invoiceMonthText(month);
    const client = get().clients.find((candidate) => candidate.id === clientId);
    const warning = pdfCompatibilityWarning(format === 'pdf', get().config, named, client);
    const completedExport: CompletedExport = {
      format: shownFormat,
      path,
      title: `${shownFormat} invoice generated`,
      message: `${name} invoice for ${monthText} was created.`,
      ...(warning ? { warning } : {}),
    };
    applyStatusUpdate(
      ctx,
      {
        completedExport,
        invoiceExportInProgress: '',
        status: `${shownFormat} invoice generated for ${name} ${monthText}.`,
        statusColor: 'green',
      },
      statusHoldMs,
    );
  };

  const exportInvoice = async (clientId: string, month: string, format: InvoiceFormat) => {
    const folder = settingsFolder();
    const locked = findInvoice(clientId, month)?.locked ?? false;
    if (folder === '' || locked) {
      const title = locked ? 'Re-export locked invoice' : format === 'pdf' ? 'Create invoice PDF' : 'Create invoice HTML';
      const status = locked ? 'Confirm re-export of locked invoice.' : `Confirm invoice export to ${folderLabel(folder)}`;
      setStatus(ctx, status, 'yellow', {
        pendingExport: { type: 'invoice', title, destination: folder, clientId, month, locked, format },
      });
      return;
    }
    if (!(await fns.flushPendingSave())) return;
    const words = format === 'pdf' ? 'Creating invoice PDF in' : 'Creating invoice HTML in';
    await runInvoice(clientId, month, format, folder, `${words} ${folderLabel(folder)}...`, true);
  };

  return {
    async exportCsv() {
      const folder = settingsFolder();
      if (folder === '') {
        setStatus(ctx, `Confirm CSV export to ${folderLabel(folder)}`, 'yellow', {
          pendingExport: { type: 'csv', title: 'CSV export', destination: '' },
        });
        return;
      }
      if (!(await fns.flushPendingSave())) return;
      await runCsv(folder);
    },

    exportInvoiceHtml: (clientId, month) => exportInvoice(clientId, month, 'html'),
    exportInvoicePdf: (clientId, month) => exportInvoice(clientId, month, 'pdf'),

    async exportDataBackup(folder) {
      const target = folder.trim() || settingsFolder();
      setStatus(ctx, `Exporting backup to ${folderLabel(target)}...`, 'gray');
      let path: string;
      try {
        path = await commands.exportDataBackup(target);
      } catch (error) {
        const text = errorText(error);
        setStatus(ctx, `Backup export failed: ${text}`, 'red');
        throw text;
      }
      setStatus(ctx, await writtenFileStatus('Backup exported to', path), 'green');
    },

    async restoreDataBackup(backupPath) {
      // The restored data replaces the grid's edits; a pending autosave must not write them over it.
      await fns.settleAutosave();
      setStatus(ctx, 'Restoring backup...', 'gray', { isLoading: true });
      let config: Awaited<ReturnType<typeof commands.getConfig>>;
      let clients: Awaited<ReturnType<typeof commands.getClients>>;
      try {
        await commands.restoreDataBackup(backupPath);
        [config, clients] = await Promise.all([commands.getConfig(), commands.getClients()]);
      } catch (error) {
        const text = errorText(error);
        setStatus(ctx, `Backup restore failed: ${text}`, 'red', { isLoading: false });
        throw text;
      }
      const restored = { status: 'Backup restored.', color: 'green' } as const;
      setStatus(ctx, restored.status, restored.color, {
        config,
        clients: Array.isArray(clients) ? clients : [],
        weekStart: currentWeekStart(config?.weekStartDay ?? 1, new Date(ctx.runtime.clock.now())),
        ...viewPrefsFrom(config),
        undoStack: [],
        redoStack: [],
        hasUnsavedChanges: false,
        editingClient: null,
        isLoading: false,
      });
      await fns.loadShownWeek(restored);
      await refreshBurnAndInvoices(ctx);
    },

    setPendingExportDestination(folder) {
      const pending = get().pendingExport;
      if (pending) set({ pendingExport: { ...pending, destination: folder } });
    },

    async confirmPendingExport() {
      const pending = get().pendingExport;
      if (!pending) return;
      set({ pendingExport: null });
      if (!(await fns.flushPendingSave())) return;
      const destination = pending.destination.trim();
      if (pending.type === 'csv') {
        await runCsv(destination);
        return;
      }
      if (!pending.clientId || !pending.month) {
        setStatus(ctx, 'Invoice export failed: missing invoice details', 'red');
        return;
      }
      const format = pending.format ?? 'html';
      const words = format === 'pdf' ? 'Creating invoice PDF in' : 'Exporting invoice HTML to';
      await runInvoice(pending.clientId, pending.month, format, destination, `${words} ${folderLabel(destination)}...`, false);
    },

    cancelPendingExport() {
      const wasInvoice = get().pendingExport?.type === 'invoice';
      setStatus(ctx, wasInvoice ? 'Invoice export cancelled' : 'CSV export cancelled', 'yellow', {
        pendingExport: null,
      });
    },

    async openCompletedExport() {
      const completed = get().completedExport;
      if (!completed) return;
      try {
        await commands.openExportFile(completed.path);
        setStatus(ctx, `Opened ${completed.format} invoice in the default app.`, 'green');
      } catch (error) {
        setStatus(ctx, `Open file failed: ${errorText(error)}`, 'red');
      }
    },

    async revealCompletedExport() {
      const completed = get().completedExport;
      if (!completed) return;
      try {
        await showExportedFile(completed.path);
        setStatus(ctx, 'Shown in folder.', 'green');
      } catch (error) {
        setStatus(ctx, `Show in folder failed: ${errorText(error)}`, 'red');
      }
    },

    dismissCompletedExport: () => set({ completedExport: null }),
  };
}
