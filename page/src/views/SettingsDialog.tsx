import { useState, type ReactNode } from 'react';
import { useAppStore } from '../store';
import { ModalLayer } from './controls/ModalLayer';
import { useRevealWhenShown } from './controls/useRevealWhenShown';
import { SettingsAppTab } from './SettingsAppTab';
import { BusySpinner } from './SettingsFields';
import { SettingsInvoicingTab } from './SettingsInvoicingTab';
import { SettingsProfileTab } from './SettingsProfileTab';
import { useSettingsForm } from './useSettingsForm';

type Tab = 'profile' | 'app' | 'invoicing';

function SettingsTabButton({ active, onClick, children }: { active: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={active}
      onClick={onClick}
      className={`rounded-md px-3 py-1.5 text-sm ${
        active
          ? 'bg-white font-semibold text-slate-900 shadow-sm'
          : 'font-medium text-gray-500 hover:bg-white/60 hover:text-gray-900'
      }`}
    >
      {children}
    </button>
  );
}

/**
 * The settings dialog. It stays mounted while the save part of "Check for updates now" closes
 * it through the store, so that its state survives that save; a close by the user ends it.
 */
export function SettingsDialog() {
  const showSettings = useAppStore((s) => s.showSettings);
  const [holdOpen, setHoldOpen] = useState(false);
  if (!showSettings && !holdOpen) return null;
  return <SettingsPanel hold={setHoldOpen} />;
}

/** The frame, the tab bar, the active tab, the error box and the footer with Save. */
function SettingsPanel({ hold }: { hold: (keep: boolean) => void }) {
  const settings = useSettingsForm(hold);
  const { form, edit, error, saving, close } = settings;
  const [tab, setTab] = useState<Tab>('profile');
  const errorBox = useRevealWhenShown<HTMLDivElement>(error);
  const restoreBox = useRevealWhenShown<HTMLDivElement>(settings.backup.pendingBackup);

  return (
    <ModalLayer onBackdrop={close} labelledBy="settings-title">
      <div className="max-h-[88vh] w-full max-w-lg overflow-y-auto rounded-xl bg-white p-6 shadow-2xl">
        <div className="mb-5 flex items-center justify-between">
          <h2 id="settings-title" className="text-base font-semibold text-gray-900">
            Settings
          </h2>
          <button type="button" onClick={close} className="text-xl leading-none text-gray-400 hover:text-gray-600">
            ×
          </button>
        </div>
        <div role="tablist" className="mb-5 flex gap-1 rounded-lg border border-gray-200 bg-gray-100 p-1">
          <SettingsTabButton active={tab === 'profile'} onClick={() => setTab('profile')}>
            Profile
          </SettingsTabButton>
          <SettingsTabButton active={tab === 'app'} onClick={() => setTab('app')}>
            App
          </SettingsTabButton>
          <SettingsTabButton active={tab === 'invoicing'} onClick={() => setTab('invoicing')}>
            Invoicing
          </SettingsTabButton>
        </div>

        <div className="space-y-4">
          {tab === 'profile' && (
            <SettingsProfileTab
              form={form}
              edit={edit}
              logoCheck={settings.logoCheck}
              onBrowseLogo={() => void settings.browseLogo()}
            />
          )}
          {tab === 'app' && (
            <SettingsAppTab
              form={form}
              edit={edit}
              onBrowseExportFolder={() => void settings.browseExportFolder()}
              check={{ disabled: settings.checkDisabled, running: settings.checking, run: () => void settings.checkNow() }}
              backup={settings.backup}
              restoreBox={restoreBox}
            />
          )}
          {tab === 'invoicing' && <SettingsInvoicingTab form={form} edit={edit} />}

          {error && (
            <div ref={errorBox} role="alert" className="rounded-md bg-red-50 px-3 py-2 text-sm text-red-600">
              {error}
            </div>
          )}
        </div>

        <div className="mt-6 flex justify-end gap-3">
          <button type="button" onClick={close} className="text-sm text-gray-500 hover:text-gray-800">
            Cancel
          </button>
          <button
            type="button"
            disabled={saving || settings.logoRefused}
            onClick={() => void settings.save()}
            className="inline-flex min-w-[86px] items-center justify-center gap-2 rounded-md bg-slate-900 px-3 py-1.5 text-sm font-medium text-white hover:bg-slate-700 disabled:opacity-40"
          >
            {saving && <BusySpinner />}
            {saving ? 'Saving' : 'Save'}
          </button>
        </div>
      </div>
    </ModalLayer>
  );
}
