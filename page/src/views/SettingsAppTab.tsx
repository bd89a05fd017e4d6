/**
 * The settings dialog's App tab: the export folder, the date format, the first day of the week,
 * the update check, and two parts that act on the store at once: the autosave checkbox and the
 * data backup section.
 */
import type { ReactNode, RefObject } from 'react';
import { useAppStore } from '../store';
import { FieldLabel } from './controls/FieldLabel';
import { OptionList } from './controls/OptionList';
import { BrowseField, BusySpinner, Help, lightButton, settingsInputStyle } from './SettingsFields';
import { weekStartOptions, type SettingsForm } from './settingsForm';
import type { EditSettings, SettingsBackup } from './useSettingsForm';

const dateFormats = [
  { value: 'local', label: 'Local system format' },
  { value: 'us', label: 'US override: May 18, 2026' },
  { value: 'europe', label: 'European override: 18 May 2026' },
  { value: 'iso', label: 'ISO: 2026-05-18' },
];

/** A checkbox with its text to the right; the whole line is its label. */
function CheckboxLine({
  checked,
  onChange,
  children,
}: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  children: ReactNode;
}) {
  return (
    <label className="flex items-center gap-2 text-sm text-gray-800">
      <input
        type="checkbox"
        className="h-4 w-4 accent-slate-900"
        checked={checked}
        onChange={(e) => onChange(e.target.checked)}
      />
      {children}
    </label>
  );
}

export function SettingsAppTab({
  form,
  edit,
  onBrowseExportFolder,
  check,
  backup,
  restoreBox,
}: {
  form: SettingsForm;
  edit: EditSettings;
  onBrowseExportFolder: () => void;
  /** "Check for updates now": whether it is disabled, whether it runs, and what it does. */
  check: { disabled: boolean; running: boolean; run: () => void };
  backup: SettingsBackup;
  /** The restore confirmation, so that it can be brought into view when it appears. */
  restoreBox: RefObject<HTMLDivElement>;
}) {
  const autoSave = useAppStore((s) => s.autoSave);
  const setAutoSave = useAppStore((s) => s.setAutoSave);
  const { exporting, restoring, pendingBackup } = backup;
  const backupBusy = exporting || restoring;

  return (
    <>
      <div>
        <BrowseField
          label="CSV export folder"
          value={form.exportFolder}
          placeholder="Default: Downloads"
          onChange={(exportFolder) => edit({ exportFolder })}
          onBrowse={onBrowseExportFolder}
        />
        <Help>CSV exports are written here. Leave blank to use your default exports folder.</Help>
      </div>
      <div className="grid grid-cols-[1fr_180px] gap-3">
        <FieldLabel label="Date format">
          <select className={settingsInputStyle} value={form.dateFormat} onChange={(e) => edit({ dateFormat: e.target.value })}>
            <OptionList options={dateFormats} />
          </select>
        </FieldLabel>
        <FieldLabel label="Week starts on">
          <select
            className={settingsInputStyle}
            value={form.weekStartDay}
            onChange={(e) => edit({ weekStartDay: Number(e.target.value) })}
          >
            <OptionList options={weekStartOptions} />
          </select>
        </FieldLabel>
      </div>
      <CheckboxLine checked={autoSave} onChange={setAutoSave}>
        Autosave weekly grid changes
      </CheckboxLine>
      <CheckboxLine checked={form.checkUpdates} onChange={(checked) => edit({ checkUpdates: checked })}>
        Check for updates on startup
      </CheckboxLine>
      <div>
        <button type="button" className={`${lightButton} min-w-[168px]`} disabled={check.disabled} onClick={check.run}>
          {check.running && <BusySpinner tone="dark" />}
          {check.running ? 'Checking' : 'Check for updates now'}
        </button>
        <Help>Update feed is controlled by the installed release channel.</Help>
      </div>
      <div className="space-y-3 border-t border-gray-200 pt-4">
        <div>
          <h3 className="text-sm font-semibold text-gray-900">Data backup</h3>
          <Help>Export a full JSON backup or restore one if local data is lost or damaged.</Help>
        </div>
        <div className="flex flex-wrap gap-2">
          <button
            type="button"
            className={`${lightButton} min-w-[132px]`}
            disabled={backupBusy}
            onClick={() => void backup.exportBackup()}
          >
            {exporting && <BusySpinner tone="dark" />}
            {exporting ? 'Exporting' : 'Export backup'}
          </button>
          <button
            type="button"
            className={`${lightButton} min-w-[148px]`}
            disabled={backupBusy}
            onClick={() => void backup.chooseBackup()}
          >
            {restoring && <BusySpinner tone="dark" />}
            {restoring ? 'Restoring' : 'Restore backup'}
          </button>
        </div>
        {pendingBackup && (
          <div
            ref={restoreBox}
            data-testid="restore-confirmation"
            className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900"
          >
            <div className="font-semibold">Restore this backup?</div>
            <div className="break-words text-xs">{pendingBackup}</div>
            <div className="text-xs">
              Current local usage data, clients, invoice records, and payment records will be replaced.
            </div>
            <div className="mt-3 flex justify-end gap-2">
              <button
                type="button"
                disabled={restoring}
                onClick={backup.cancelRestore}
                className="rounded-md px-3 py-1 text-xs text-amber-900 disabled:opacity-50"
              >
                Cancel
              </button>
              <button
                type="button"
                disabled={restoring}
                onClick={() => void backup.restore()}
                className="inline-flex items-center gap-2 rounded-md bg-amber-700 px-3 py-1 text-xs font-semibold text-white hover:bg-amber-600 disabled:opacity-50"
              >
                {restoring && <BusySpinner />}
                Restore
              </button>
            </div>
          </div>
        )}
      </div>
    </>
  );
}
