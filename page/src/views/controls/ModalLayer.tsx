import type { ReactNode } from 'react';

/**
 * A dialog's layer over the whole window: a dimmed, lightly blurred backdrop that takes
 * every click over the page and calls `onBackdrop` for a click beside the panel, with the
 * panel centred on it. Ordinary dialogs lie on layer 50.
 */
export function ModalLayer({
  onBackdrop,
  labelledBy,
  layer = 'z-50',
  padding = 'px-4',
  backdrop = 'bg-black/40',
  children,
}: {
  onBackdrop: () => void;
  labelledBy?: string;
  layer?: string;
  /** Free space between the panel and the window's edges. */
  padding?: string;
  /** The backdrop's dimming. */
  backdrop?: string;
  children: ReactNode;
}) {
  return (
    <div
      className={`fixed inset-0 ${layer} flex items-center justify-center ${backdrop} ${padding} backdrop-blur-sm`}
      role="dialog"
      aria-modal="true"
      aria-labelledby={labelledBy}
      data-testid="dialog-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onBackdrop();
      }}
    >
      {children}
    </div>
  );
}
