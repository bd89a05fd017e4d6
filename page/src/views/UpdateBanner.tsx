import { useState } from 'react';
import { useAppStore } from '../store';

/**
 * The newer version offered by the last update check. "Details" switches to the longer text;
 * the download address itself is neither opened nor shown. The view is removed while no version
 * is offered, so the next offer starts again in the short form.
 */
export function UpdateBanner({ version }: { version: string }) {
  const [mode, setMode] = useState<'available' | 'ready'>('available');
  const updateUrl = useAppStore((state) => state.updateUrl);
  const dismissUpdateBanner = useAppStore((state) => state.dismissUpdateBanner);

  return (
    <div
      role="region"
      aria-label="Update available"
      className="flex items-center gap-3 bg-slate-800 px-4 py-2 text-sm text-white"
    >
      {mode === 'available' ? (
        <>
          <span className="flex-1">
            Version <strong>{version}</strong> is available
          </span>
          {updateUrl && (
            <button type="button" className="rounded px-2 py-0.5 hover:bg-slate-700" onClick={() => setMode('ready')}>
              Details
            </button>
          )}
          <button
            type="button"
            aria-label="Dismiss"
            className="rounded px-2 py-0.5 hover:bg-slate-700"
            onClick={dismissUpdateBanner}
          >
            ×
          </button>
        </>
      ) : (
        <>
          <span className="flex-1">
            Version <strong>{version}</strong> is available from the configured update source.
          </span>
          <button type="button" className="rounded px-2 py-0.5 hover:bg-slate-700" onClick={dismissUpdateBanner}>
            Dismiss
          </button>
        </>
      )}
    </div>
  );
}
