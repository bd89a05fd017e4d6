import appIcon from '../assets/app_icon.png';

/** The work screen's header. A plain title bar until the week navigator and tools menu arrive. */
export function AppHeader() {
  return (
    <header className="flex shrink-0 items-center gap-3 border-b border-slate-200 bg-white px-4 py-3">
      <img src={appIcon} alt="" className="h-8 w-8 rounded-lg" />
      <h1 className="text-lg font-semibold">Vellamorth</h1>
    </header>
  );
}
