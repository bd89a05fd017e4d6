import { useAppStore } from '../store';
import type { ActiveTab } from '../store';

const tabs: { tab: ActiveTab; label: string }[] = [
  { tab: 'work', label: 'Work' },
  { tab: 'billing', label: 'Billing' },
];

/** The Work/Billing switch. Pressing the active tab again refreshes its data. */
export function TabSwitch() {
  const activeTab = useAppStore((state) => state.activeTab);
  const setActiveTab = useAppStore((state) => state.setActiveTab);
  return (
    <div className="inline-flex rounded-full border border-slate-200 bg-white p-1 shadow-sm">
      {tabs.map(({ tab, label }) => {
        const active = tab === activeTab;
        return (
          <button
            key={tab}
            type="button"
            aria-pressed={active}
            onClick={() => setActiveTab(tab)}
            className={
              active
                ? 'rounded-full bg-slate-900 px-4 py-1 text-sm font-bold text-white'
                : 'rounded-full px-4 py-1 text-sm text-slate-500 hover:text-slate-800'
            }
          >
            {label}
          </button>
        );
      })}
    </div>
  );
}
