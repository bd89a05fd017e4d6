import { useState, type ReactNode } from 'react';
import { convertFileSrc, hasShellBridge, openDialog, validateBrandingImage } from '../commands';
import { errorText } from '../bridge';
import type { BrandingValidation } from '../records';
import { useAppStore } from '../store';
import { CurrencySelect } from './controls/CurrencySelect';
import { FieldLabel, fieldControlClass } from './controls/FieldLabel';
import { ModalLayer } from './controls/ModalLayer';
import { NumberInput } from './controls/NumberInput';
import { OptionList } from './controls/OptionList';
import { SaveSpinner } from './controls/SaveSpinner';
import { useRevealWhenShown } from './controls/useRevealWhenShown';
import {
  clampPercent,
  invoiceNumberSample,
  logoPreviewSrc,
  parseInvoiceNumber,
  saveConfigArgs,
  settingsFormFrom,
  type SettingsForm,
  weekStartOptions,
} from './settingsForm';

type Tab = 'profile' | 'app' | 'invoicing';

/** The look of every text input, choice list and text area of the dialog. */
const settingsInputStyle = fieldControlClass;
const areaStyle = `${settingsInputStyle} min-h-[68px] resize-y`;
const logoPreviewBox = 'h-10 w-10 rounded-md bg-slate-100 object-cover';
const lightButton =
  'inline-flex items-center justify-center gap-2 whitespace-nowrap rounded-md border border-gray-300 bg-slate-100 px-3 py-1.5 text-sm text-slate-800 hover:bg-slate-200 active:bg-slate-300 disabled:opacity-40';

/** A 14 px turning ring; "light" for dark buttons, "dark" for light ones. */
export function BusySpinner({ tone = 'light' }: { tone?: 'light' | 'dark' }) {
  return <SaveSpinner className={tone === 'light' ? 'border-white/40 border-t-white' : 'border-slate-500/40 border-t-slate-800'} />;
}

export function SettingsTabButton({ active, onClick, children }: { active: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={active}
      onClick={onClick}
      className={`rounded-md px-3 py-1.5 text-sm ${
        active ? 'bg-white font-semibold text-slate-900 shadow-sm' : 'font-medium text-gray-500 hover:bg-white/60 hover:text-gray-900'
      }`}
    >
      {children}
    </button>
  );
}

function Help({ children, className = '' }: { children: ReactNode; className?: string }) {
  return <p className={`mt-1 text-[11px] text-gray-500 ${className}`}>{children}</p>;
}

const imageFilters = [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp', 'svg', 'gif', 'ico'] }];
const backupFilters = [{ name: 'Vellamorth backups', extensions: ['json'] }];

const dateFormats = [
  { value: 'local', label: 'Local system format' },
  { value: 'us', label: 'US override: May 18, 2026' },
  { value: 'europe', label: 'European override: 18 May 2026' },
  { value: 'iso', label: 'ISO: 2026-05-18' },
];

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

function SettingsPanel({ hold }: { hold: (keep: boolean) => void }) {
  const config = useAppStore((s) => s.config);
  const autoSave = useAppStore((s) => s.autoSave);
  const saveConfig = useAppStore((s) => s.saveConfig);
  const checkForUpdates = useAppStore((s) => s.checkForUpdates);
  const setAutoSave = useAppStore((s) => s.setAutoSave);
  const setShowSettings = useAppStore((s) => s.setShowSettings);
  const exportDataBackup = useAppStore((s) => s.exportDataBackup);
  const restoreDataBackup = useAppStore((s) => s.restoreDataBackup);

  const [form, setForm] = useState<SettingsForm>(() => settingsFormFrom(config));
  const [tab, setTab] = useState<Tab>('profile');
  const [logoCheck, setLogoCheck] = useState<BrandingValidation | null>(null);
  const [saving, setSaving] = useState(false);
  const [checking, setChecking] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [restoring, setRestoring] = useState(false);
  const [pendingBackup, setPendingBackup] = useState('');
  const [error, setError] = useState('');
  const errorBox = useRevealWhenShown<HTMLDivElement>(error);
  const restoreBox = useRevealWhenShown<HTMLDivElement>(pendingBackup);

  const updateSourceUrl = config?.updateSourceUrl ?? '';
  const logoRefused = logoCheck !== null && !logoCheck.ok;
  const set = <K extends keyof SettingsForm>(key: K, value: SettingsForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const close = () => {
    hold(false);
    setShowSettings(false);
  };

  /** Saves the form; true when stored. */
  const saveStep = async (): Promise<boolean> => {
    setSaving(true);
    setError('');
    try {
      await saveConfig(...saveConfigArgs(form, updateSourceUrl));
      return true;
    } catch (failure) {
      setError(errorText(failure));
      return false;
    } finally {
      setSaving(false);
    }
  };

  const checkNow = async () => {
    setChecking(true);
    setError('');
    hold(true);
    const saved = await saveStep();
    if (saved) setShowSettings(true);
    hold(false);
    if (saved) await checkForUpdates();
    setChecking(false);
  };

  const browseLogo = async () => {
    let chosen: string | null = null;
    try {
      chosen = await openDialog({ multiple: false, directory: false, filters: imageFilters });
    } catch {
      return;
    }
    if (typeof chosen !== 'string') return;
    set('consultantLogoPath', chosen);
    try {
      setLogoCheck(await validateBrandingImage(chosen));
    } catch {
      setLogoCheck(null);
    }
  };

  const browseExportFolder = async () => {
    try {
      const chosen = await openDialog({ multiple: false, directory: true });
      if (typeof chosen === 'string') set('exportFolder', chosen);
    } catch {
      // A chooser that cannot open changes nothing, as a cancelled one.
    }
  };

  const exportBackup = async () => {
    setExporting(true);
    setError('');
    try {
      const folder = await openDialog({ multiple: false, directory: true });
      if (typeof folder === 'string') await exportDataBackup(folder);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setExporting(false);
    }
  };

  const chooseBackup = async () => {
    setError('');
    try {
      const path = await openDialog({ multiple: false, directory: false, filters: backupFilters });
      if (typeof path === 'string') setPendingBackup(path);
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const restore = async () => {
    if (!pendingBackup) return;
    setRestoring(true);
    setError('');
    try {
      await restoreDataBackup(pendingBackup);
      setPendingBackup('');
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setRestoring(false);
    }
  };

  const previewPath = (logoCheck?.iconPath || config?.consultantLogoIconPath || '').trim();
  // The icon file is prepared when a logo is saved; until then there is no image to load, and
  // the preview keeps its place empty instead of showing a broken image.
  const logoSaved = (config?.consultantLogoIconPath ?? '').trim() !== '';
  const backupBusy = exporting || restoring;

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
            <>
              <FieldLabel label="Consultant name">
                <input
                  type="text"
                  className={settingsInputStyle}
                  value={form.consultantName}
                  placeholder="Your consulting brand"
                  onChange={(e) => set('consultantName', e.target.value)}
                />
              </FieldLabel>
              <div>
                <FieldLabel label="Consultant logo path">
                  <div className="flex gap-2">
                    <input
                      type="text"
                      className={settingsInputStyle}
                      value={form.consultantLogoPath}
                      placeholder="/home/you/branding/logo.png"
                      onChange={(e) => set('consultantLogoPath', e.target.value)}
                    />
                    <button type="button" className={lightButton} onClick={() => void browseLogo()}>
                      Browse
                    </button>
                  </div>
                </FieldLabel>
                <Help>Pick a local image file. The app validates it and converts it for branding.</Help>
                {logoCheck && (
                  <div
                    data-testid="logo-check"
                    className={`mt-2 rounded-md border px-3 py-2 text-xs ${
                      logoCheck.ok ? 'border-emerald-200 bg-emerald-50 text-emerald-700' : 'border-red-200 bg-red-50 text-red-700'
                    }`}
                  >
                    <div className="font-semibold">{logoCheck.ok ? 'Logo accepted' : 'Logo needs attention'}</div>
                    <div>{`Source image: ${logoCheck.width}x${logoCheck.height} · ${logoCheck.format}`}</div>
                    {logoCheck.errors.length > 0 && (
                      <ul className="mt-1 list-disc pl-4">
                        {logoCheck.errors.map((text) => (
                          <li key={text}>{text}</li>
                        ))}
                      </ul>
                    )}
                    {logoCheck.warnings.length > 0 && (
                      <ul className="mt-1 list-disc pl-4 text-amber-700">
                        {logoCheck.warnings.map((text) => (
                          <li key={text}>{text}</li>
                        ))}
                      </ul>
                    )}
                  </div>
                )}
                {previewPath && hasShellBridge() && (
                  <div className="mt-2 flex items-center gap-3 rounded-md border border-gray-200 px-3 py-2">
                    {logoSaved ? (
                      <img
                        src={logoPreviewSrc(convertFileSrc, previewPath, config)}
                        alt="Logo preview"
                        className={logoPreviewBox}
                      />
                    ) : (
                      <span data-testid="logo-preview-placeholder" aria-hidden="true" className={`block ${logoPreviewBox}`} />
                    )}
                    <span className="text-xs text-gray-500">Toolbar preview</span>
                  </div>
                )}
              </div>
            </>
          )}

          {tab === 'app' && (
            <>
              <div>
                <FieldLabel label="CSV export folder">
                  <div className="flex gap-2">
                    <input
                      type="text"
                      className={settingsInputStyle}
                      value={form.exportFolder}
                      placeholder="Default: Downloads"
                      onChange={(e) => set('exportFolder', e.target.value)}
                    />
                    <button type="button" className={lightButton} onClick={() => void browseExportFolder()}>
                      Browse
                    </button>
                  </div>
                </FieldLabel>
                <Help>CSV exports are written here. Leave blank to use your default exports folder.</Help>
              </div>
              <div className="grid grid-cols-[1fr_180px] gap-3">
                <FieldLabel label="Date format">
                  <select className={settingsInputStyle} value={form.dateFormat} onChange={(e) => set('dateFormat', e.target.value)}>
                    <OptionList options={dateFormats} />
                  </select>
                </FieldLabel>
                <FieldLabel label="Week starts on">
                  <select
                    className={settingsInputStyle}
                    value={form.weekStartDay}
                    onChange={(e) => set('weekStartDay', Number(e.target.value))}
                  >
                    <OptionList options={weekStartOptions} />
                  </select>
                </FieldLabel>
              </div>
              <label className="flex items-center gap-2 text-sm text-gray-800">
                <input
                  type="checkbox"
                  className="h-4 w-4 accent-slate-900"
                  checked={autoSave}
                  onChange={(e) => setAutoSave(e.target.checked)}
                />
                Autosave weekly grid changes
              </label>
              <label className="flex items-center gap-2 text-sm text-gray-800">
                <input
                  type="checkbox"
                  className="h-4 w-4 accent-slate-900"
                  checked={form.checkUpdates}
                  onChange={(e) => set('checkUpdates', e.target.checked)}
                />
                Check for updates on startup
              </label>
              <div>
                <button
                  type="button"
                  className={`${lightButton} min-w-[168px]`}
                  disabled={saving || checking || logoRefused || !updateSourceUrl.trim()}
                  onClick={() => void checkNow()}
                >
                  {checking && <BusySpinner tone="dark" />}
                  {checking ? 'Checking' : 'Check for updates now'}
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
                    onClick={() => void exportBackup()}
                  >
                    {exporting && <BusySpinner tone="dark" />}
                    {exporting ? 'Exporting' : 'Export backup'}
                  </button>
                  <button
                    type="button"
                    className={`${lightButton} min-w-[148px]`}
                    disabled={backupBusy}
                    onClick={() => void chooseBackup()}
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
                        onClick={() => setPendingBackup('')}
                        className="rounded-md px-3 py-1 text-xs text-amber-900 disabled:opacity-50"
                      >
                        Cancel
                      </button>
                      <button
                        type="button"
                        disabled={restoring}
                        onClick={() => void restore()}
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
          )}

          {tab === 'invoicing' && (
            <>
              <div className="grid grid-cols-[220px_1fr] gap-3">
                <FieldLabel label="Currency">
                  <CurrencySelect
                    code={form.currencyCode}
                    onChoose={(code, symbol) => setForm((f) => ({ ...f, currencyCode: code, currencySymbol: symbol }))}
                  />
                </FieldLabel>
                <FieldLabel label="Invoice terms">
                  <input
                    type="text"
                    className={settingsInputStyle}
                    value={form.invoiceTerms}
                    placeholder="Due on receipt"
                    onChange={(e) => set('invoiceTerms', e.target.value)}
                  />
                </FieldLabel>
              </div>
              <div className="grid grid-cols-[1fr_120px] gap-3">
                <FieldLabel label="Tax label">
                  <input
                    type="text"
                    className={settingsInputStyle}
                    value={form.taxLabel}
                    placeholder="Tax / VAT / GST"
                    onChange={(e) => set('taxLabel', e.target.value)}
                  />
                </FieldLabel>
                <FieldLabel label="Tax %">
                  <NumberInput
                    min={0}
                    max={100}
                    step={0.01}
                    className={settingsInputStyle}
                    value={form.taxRate}
                    parse={clampPercent}
                    onValue={(value) => set('taxRate', value)}
                  />
                </FieldLabel>
              </div>
              <FieldLabel label="Consultant address">
                <textarea
                  className={areaStyle}
                  value={form.consultantAddress}
                  placeholder="Your business address"
                  onChange={(e) => set('consultantAddress', e.target.value)}
                />
              </FieldLabel>
              <FieldLabel label="Payment instructions">
                <textarea
                  className={areaStyle}
                  value={form.paymentInstructions}
                  placeholder="Bank transfer, payment link, tax/VAT notes, or remittance instructions"
                  onChange={(e) => set('paymentInstructions', e.target.value)}
                />
              </FieldLabel>
              <div className="grid grid-cols-[1fr_140px] gap-3">
                <FieldLabel label="Invoice number prefix">
                  <input
                    type="text"
                    className={settingsInputStyle}
                    value={form.invoiceNumberPrefix}
                    placeholder="INV"
                    onChange={(e) => set('invoiceNumberPrefix', e.target.value)}
                  />
                </FieldLabel>
                <FieldLabel label="Next invoice #">
                  <NumberInput
                    min={1}
                    step={1}
                    className={settingsInputStyle}
                    value={form.nextInvoiceNumber}
                    parse={parseInvoiceNumber}
                    onValue={(value) => set('nextInvoiceNumber', value)}
                  />
                </FieldLabel>
              </div>
              <Help className="-mt-3">
                {`New invoices get numbers like ${invoiceNumberSample(form.invoiceNumberPrefix, form.nextInvoiceNumber)} and keep them permanently. If an export was made in error, adjust Next invoice # before the next export.`}
              </Help>
            </>
          )}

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
            disabled={saving || logoRefused}
            onClick={() => void saveStep()}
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
