import type { ReactNode } from 'react';

/**
 * A dialog's title line: the title at the left, at the right any further buttons of the dialog
 * (`actions`) and the "×" button that closes it.
 */
export function DialogHeader({
  titleId,
  title,
  onClose,
  actions,
  className = '',
}: {
  /** The heading's id, which the dialog's layer names as its label. */
  titleId: string;
  title: string;
  onClose: () => void;
  actions?: ReactNode;
  className?: string;
}) {
  return (
    <div className={`flex items-center justify-between gap-3 ${className}`}>
      <h2 id={titleId} className="truncate text-lg font-bold text-slate-900">
        {title}
      </h2>
      <div className="flex shrink-0 items-center gap-2">
        {actions}
        <button
          type="button"
          aria-label="Close"
          title="Close"
          className="flex h-8 w-8 items-center justify-center rounded-md text-xl leading-none text-slate-400 hover:bg-slate-100 hover:text-slate-700"
          onClick={onClose}
        >
          ×
        </button>
      </div>
    </div>
  );
}
