/** CSV, invoice documents, backup and restore, with the export destination and completion records. */
import type { SliceContext } from './context';
import { setStatus } from './status';
import type { ExportActions } from './types';

export function createExportSlice(ctx: SliceContext): ExportActions {
  const { set, get } = ctx;
  const unavailable = async (failedWords: string) => {
    setStatus(ctx, `${failedWords}: not available yet`, 'red');
  };

  return {
    exportCsv: () => unavailable('CSV export failed'),
    exportInvoiceHtml: () => unavailable('Invoice export failed'),
    exportInvoicePdf: () => unavailable('Invoice export failed'),
    exportDataBackup: () => unavailable('Backup failed'),
    restoreDataBackup: () => unavailable('Restore failed'),
    setPendingExportDestination(folder) {
      const pending = get().pendingExport;
      if (pending) set({ pendingExport: { ...pending, destination: folder } });
    },
    confirmPendingExport: () => unavailable('Export failed'),
    cancelPendingExport() {
      const wasInvoice = get().pendingExport?.type === 'invoice';
      setStatus(ctx, wasInvoice ? 'Invoice export cancelled' : 'CSV export cancelled', 'yellow', {
        pendingExport: null,
      });
    },
    openCompletedExport: () => unavailable('Open file failed'),
    revealCompletedExport: () => unavailable('Show in folder failed'),
    dismissCompletedExport: () => set({ completedExport: null }),
  };
}
