import type { ReactNode } from 'react';
import { ModalLayer } from './ModalLayer';

/**
 * A titled dialog frame on layer 50: a panel up to 768 px wide and the window's height less
 * 24 px, scrolling, centred (taking the full height below 640 px), with a "×" close button.
 */
export function ModalFrame({ title, onClose, children }: { title: string; onClose: () => void; children: ReactNode }) {
  return (
    <ModalLayer onBackdrop={onClose} labelledBy="modal-frame-title" padding="p-3">
      <div className="h-full max-h-[calc(100vh-24px)] w-full max-w-3xl overflow-y-auto rounded-xl bg-white p-6 shadow-2xl sm:h-auto">
        <div className="mb-5 flex items-center justify-between">
          <h2 id="modal-frame-title" className="text-base font-semibold text-gray-900">
            {title}
          </h2>
          <button type="button" onClick={onClose} className="text-2xl leading-none text-gray-400 hover:text-gray-600">
            ×
          </button>
        </div>
        {children}
      </div>
    </ModalLayer>
  );
}
