import { useEffect, useRef } from 'react';
import { useAppStore } from '../store';
import { AppHeader } from './AppHeader';
import { BillingView } from './BillingView';
import { Dialogs } from './Dialogs';
import { installShortcuts } from './shortcuts';
import { StatusFooter } from './StatusFooter';
import { TabSwitch } from './TabSwitch';
import { UpdateBanner } from './UpdateBanner';
import { WorkView } from './WorkView';

/** The User Timing mark set when start-up has finished; the start-up benchmark reads it. */
const startedMark = 'vellamorth:started';

function markStarted(): void {
  if (typeof performance !== 'undefined' && typeof performance.mark === 'function') performance.mark(startedMark);
}

/**
 * The page's root view: starts the store once, shows the loading screen until start-up has
 * finished, then the whole window, and owns the window's keyboard shortcuts.
 */
export function AppShell() {
  const hasInitialized = useAppStore((state) => state.hasInitialized);
  const updateBanner = useAppStore((state) => state.updateBanner);
  const activeTab = useAppStore((state) => state.activeTab);
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void useAppStore.getState().init().then(markStarted);
  }, []);

  useEffect(() => installShortcuts(window), []);

  if (!hasInitialized) {
    return <div className="flex h-screen items-center justify-center bg-slate-100 text-sm text-slate-500">Loading app...</div>;
  }

  return (
    <div className="flex h-screen select-none flex-col overflow-hidden bg-slate-50 text-slate-900">
      {updateBanner !== null && <UpdateBanner key={updateBanner} version={updateBanner} />}
      <AppHeader />
      <div className="flex shrink-0 justify-center border-b border-slate-200 bg-slate-100 py-2">
        <TabSwitch />
      </div>
      {/* Its size comes from the window alone, never from what it holds, so it is laid out
          apart: a keystroke in the grid lays out the work area, not the header and footer too. */}
      <main className="flex min-h-0 flex-1 flex-col gap-4 overflow-auto p-4 contain-strict">
        {activeTab === 'work' ? <WorkView /> : <BillingView />}
      </main>
      <StatusFooter />
      <Dialogs />
    </div>
  );
}
