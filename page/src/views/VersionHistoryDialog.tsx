import { useAppStore } from '../store';
import { DialogHeader } from './controls/DialogHeader';
import { ModalLayer } from './controls/ModalLayer';

/**
 * The built-in version history as start-up received it, in the order the native side sends it
 * (newest first), with the running version marked "current".
 */
export function VersionHistoryDialog() {
  const changelog = useAppStore((s) => s.changelog);
  const appVersion = useAppStore((s) => s.appVersion);
  const setShowVersionLog = useAppStore((s) => s.setShowVersionLog);
  const close = () => setShowVersionLog(false);

  return (
    <ModalLayer onBackdrop={close} labelledBy="version-history-title">
      <div className="w-full max-w-lg rounded-xl bg-white p-6 shadow-2xl">
        <DialogHeader titleId="version-history-title" title="Version History" onClose={close} className="mb-5" />
        <div className="max-h-[60vh] overflow-y-auto pr-3">
          {changelog.length === 0 ? (
            <p className="text-sm text-slate-500">No version history is available yet.</p>
          ) : (
            <ul className="space-y-4" aria-label="Versions">
              {changelog.map((entry, index) => {
                const current = entry.version === appVersion;
                return (
                  <li key={`${entry.version}-${index}`} className="border-l-2 border-slate-200 pl-4">
                    <div className="flex items-baseline gap-2">
                      <span className={`font-semibold ${current ? 'text-slate-950' : 'text-slate-600'}`}>v{entry.version}</span>
                      {current && (
                        <span className="rounded-full bg-emerald-100 px-2 py-0.5 text-[11px] font-semibold text-emerald-700">
                          current
                        </span>
                      )}
                      <span className="ml-auto shrink-0 text-xs text-slate-400">{entry.date}</span>
                    </div>
                    <p className="mt-1 text-sm leading-relaxed text-slate-500">{entry.summary}</p>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      </div>
    </ModalLayer>
  );
}
