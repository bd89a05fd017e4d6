import { openDialog } from '../commands';
import { useAppStore, type PendingExport } from '../store';
import { ModalLayer } from './controls/ModalLayer';

function destinationMessage(pending: PendingExport): string {
  const pdf = pending.type === 'invoice' && pending.format === 'pdf';
  if (pending.locked) {
    return `This invoice is already sent and locked. Re-exporting keeps the invoice number but may overwrite the existing ${
      pdf ? 'PDF invoice' : 'HTML invoice'
    } file in the destination folder.`;
  }
  if (pdf) return 'Choose where to create the PDF invoice. You will get a confirmation with an Open button after export.';
  if (pending.type === 'invoice') {
    return 'Choose where to create the HTML invoice. You will get a confirmation with an Open button after export.';
  }
  return 'Choose the folder for this export. This does not change the default export folder in Settings.';
}

function confirmLabel(pending: PendingExport): string {
  if (pending.locked) return 'Re-export';
  if (pending.type === 'invoice') return pending.format === 'pdf' ? 'Create PDF' : 'Create HTML';
  return 'Create file';
}

/** Asks where a CSV or invoice export is written before it runs. */
export function ExportDestinationDialog() {
  const pending = useAppStore((s) => s.pendingExport);
  const setPendingExportDestination = useAppStore((s) => s.setPendingExportDestination);
  const confirmPendingExport = useAppStore((s) => s.confirmPendingExport);
  const cancelPendingExport = useAppStore((s) => s.cancelPendingExport);
  if (!pending) return null;

  const browse = async () => {
    let chosen: string | null = null;
    try {
      chosen = await openDialog({ multiple: false, directory: true });
    } catch {
      // A chooser that cannot open changes nothing, as a cancelled one.
    }
    if (typeof chosen === 'string') setPendingExportDestination(chosen);
  };
  const shown = pending.destination.trim();

  return (
    <ModalLayer onBackdrop={cancelPendingExport} labelledBy="export-destination-title">
      <div className="w-full max-w-md rounded-xl bg-white p-5 shadow-2xl">
        <h2 id="export-destination-title" className="text-base font-bold text-slate-950">
          {pending.title}
        </h2>
        <p className="mt-1 text-sm text-slate-500">{destinationMessage(pending)}</p>
        <label
          htmlFor="export-destination-folder"
          className="mt-4 block text-[11px] font-bold uppercase tracking-wider text-slate-500"
        >
          Destination folder
        </label>
        <div className="mt-1 flex gap-2">
          <input
            id="export-destination-folder"
            type="text"
            value={pending.destination}
            placeholder="Default: Downloads/Documents"
            onChange={(event) => setPendingExportDestination(event.target.value)}
            className="w-full rounded-md border border-slate-300 bg-white px-3 py-2 text-sm focus:border-slate-700 focus:outline-none"
          />
          <button
            type="button"
            onClick={() => void browse()}
            className="rounded-md border border-slate-300 bg-white px-3 py-2 text-sm text-slate-800 hover:bg-slate-50"
          >
            Browse
          </button>
        </div>
        <div
          data-testid="export-destination-preview"
          className="mt-3 break-words rounded-md border border-slate-200 bg-slate-50 px-3 py-2 text-sm font-medium text-slate-700"
        >
          {shown || 'Default: Downloads/Documents'}
        </div>
        <div className="mt-5 flex justify-end gap-2">
          <button
            type="button"
            onClick={cancelPendingExport}
            className="rounded-md px-3 py-2 text-sm text-slate-500 hover:text-slate-800"
          >
            Cancel
          </button>
          <button
            type="button"
            onClick={() => void confirmPendingExport()}
            className="rounded-md bg-slate-900 px-3 py-2 text-sm font-medium text-white hover:bg-slate-800"
          >
            {confirmLabel(pending)}
          </button>
        </div>
      </div>
    </ModalLayer>
  );
}
