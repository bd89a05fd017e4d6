import { fallbackVersion, useAppStore } from '../store';

const colorClasses: Record<string, { dot: string; text: string }> = {
  green: { dot: 'bg-green-600', text: 'text-green-700' },
  red: { dot: 'bg-red-600', text: 'text-red-700' },
  yellow: { dot: 'bg-amber-500', text: 'text-amber-700' },
  gray: { dot: 'bg-slate-400', text: 'text-slate-500' },
};

/** The status line with its coloured dot, the product name and the version button. */
export function StatusFooter() {
  const status = useAppStore((state) => state.status);
  const statusColor = useAppStore((state) => state.statusColor);
  const appVersion = useAppStore((state) => state.appVersion);
  const setShowVersionLog = useAppStore((state) => state.setShowVersionLog);
  const colors = colorClasses[statusColor] ?? colorClasses.gray;

  return (
    <footer className="flex h-9 shrink-0 items-center justify-between gap-4 border-t border-slate-200 bg-white px-4 text-[13px]">
      <div role="status" data-color={statusColor} className={`flex min-w-0 items-center gap-2 ${colors.text}`}>
        <span aria-hidden="true" className={`h-2 w-2 shrink-0 rounded-full ${colors.dot}`} />
        <span className="truncate">{status}</span>
      </div>
      <div className="flex shrink-0 items-center gap-2 text-slate-400">
        <span>Vellamorth</span>
        <button
          type="button"
          title="View version history"
          className="rounded px-1 hover:text-slate-600"
          onClick={() => setShowVersionLog(true)}
        >
          v{appVersion || fallbackVersion}
        </button>
      </div>
    </footer>
  );
}
