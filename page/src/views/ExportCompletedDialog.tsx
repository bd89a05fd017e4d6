import { useEffect } from 'react';
import { useAppStore } from '../store';
import { ModalLayer } from './controls/ModalLayer';

/** The folder part of a path, "\" counting as "/" too; the whole path when there is none or only a leading one. */
export function parentFolder(path: string): string {
  const last = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return last <= 0 ? path : path.slice(0, last);
}

/** Reports a written invoice document and offers to open it or show it in its folder. */
export function ExportCompletedDialog() {
  const completed = useAppStore((s) => s.completedExport);
  const dismissCompletedExport = useAppStore((s) => s.dismissCompletedExport);
  const revealCompletedExport = useAppStore((s) => s.revealCompletedExport);
  const openCompletedExport = useAppStore((s) => s.openCompletedExport);
  const showing = completed !== null;

  useEffect(() => {
    if (!showing) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') dismissCompletedExport();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [showing, dismissCompletedExport]);

  if (!completed) return null;

  return (
    <ModalLayer onBackdrop={dismissCompletedExport} labelledBy="export-completed-title" padding="p-3">
      <div className="w-full max-w-md rounded-xl bg-white p-5 shadow-2xl">
        <h2 id="export-completed-title" className="text-base font-bold text-slate-950">
          {completed.title}
        </h2>
        <p className="mt-1 text-sm text-slate-500">{completed.message}</p>
        {completed.warning && (
          <div className="mt-3 rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-800">
            {completed.warning}
          </div>
        )}
        <div className="mt-3 rounded-md border border-slate-200 bg-slate-50 px-3 py-2">
          <div className="text-[11px] font-bold uppercase tracking-wider text-slate-500">Saved in</div>
          <div className="break-words text-sm font-medium text-slate-800">{parentFolder(completed.path)}</div>
          <div className="break-all text-xs text-slate-500">{completed.path}</div>
        </div>
        <div className="mt-5 flex flex-wrap justify-end gap-2">
          <button
            type="button"
            onClick={dismissCompletedExport}
            className="rounded-md px-3 py-2 text-sm text-slate-500 hover:text-slate-800"
          >
            Dismiss
          </button>
          <button
            type="button"
            onClick={() => void revealCompletedExport()}
            className="rounded-md border border-slate-300 bg-white px-3 py-2 text-sm text-slate-800 hover:bg-slate-50"
          >
            Show in folder
          </button>
          <button
            type="button"
            onClick={() => void openCompletedExport()}
            className="rounded-md bg-slate-900 px-3 py-2 text-sm font-medium text-white hover:bg-slate-800"
          >
            Open file
          </button>
        </div>
      </div>
    </ModalLayer>
  );
}
