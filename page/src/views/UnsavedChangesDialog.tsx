import { useAppStore } from '../store';
import { ModalLayer } from './controls/ModalLayer';

/** Asks what happens to the grid's unsaved edits, or confirms clearing the week. */
export function UnsavedChangesDialog() {
  const pending = useAppStore((s) => s.pendingDiscardAction);
  const confirmDiscardAction = useAppStore((s) => s.confirmDiscardAction);
  const cancelDiscardAction = useAppStore((s) => s.cancelDiscardAction);

  if (!pending) return null;
  const clearing = pending.suppressSave === true;

  return (
    <ModalLayer onBackdrop={cancelDiscardAction} labelledBy="unsaved-changes-title">
      <div className="w-full max-w-md rounded-xl bg-white p-5 shadow-2xl">
        <h2 id="unsaved-changes-title" className="text-base font-bold text-zinc-950">
          {pending.title}
        </h2>
        <p className="mt-1 text-sm text-zinc-500">{pending.message}</p>
        <div className="mt-4 rounded-lg border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-800">
          {clearing
            ? 'This will permanently clear all hours for the current week.'
            : 'Unsaved grid changes are only in this app window until saved.'}
        </div>
        <div className="mt-5 flex flex-wrap justify-end gap-2">
          <button
            type="button"
            className="rounded-md px-3 py-2 text-sm text-zinc-500 hover:text-zinc-800"
            onClick={cancelDiscardAction}
          >
            Cancel
          </button>
          <button
            type="button"
            className="rounded-md border border-zinc-200 bg-white px-3 py-2 text-sm text-zinc-800 hover:bg-zinc-50"
            onClick={() => void confirmDiscardAction('discard')}
          >
            {pending.discardLabel ?? 'Discard'}
          </button>
          {!clearing && (
            <button
              type="button"
              className="rounded-md bg-slate-900 px-3 py-2 text-sm font-medium text-white hover:bg-slate-800"
              onClick={() => void confirmDiscardAction('save')}
            >
              {`Save and ${pending.confirmLabel}`}
            </button>
          )}
        </div>
      </div>
    </ModalLayer>
  );
}
