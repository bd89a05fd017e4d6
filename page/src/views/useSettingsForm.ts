/**
 * The settings dialog's local state and what its buttons do: the form copied from the stored
 * settings, the logo check, the busy flags, the backup chosen for a restore and the error text.
 * It lives as long as the dialog, so every tab's entries survive a change of tab.
 */
import { useState } from 'react';
import { openDialog, validateBrandingImage } from '../commands';
import { errorText } from '../bridge';
import type { BrandingValidation } from '../records';
import { useAppStore } from '../store';
import { saveConfigArgs, settingsFormFrom, type SettingsForm } from './settingsForm';

const imageFilters = [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp', 'svg', 'gif', 'ico'] }];
const backupFilters = [{ name: 'Vellamorth backups', extensions: ['json'] }];

/** Changes some of the form's values; the others stay. */
export type EditSettings = (fields: Partial<SettingsForm>) => void;

/** The App tab's backup section: its two busy flags, the chosen backup and its buttons. */
export interface SettingsBackup {
  exporting: boolean;
  restoring: boolean;
  /** The backup file chosen for a restore and not yet confirmed or cancelled, else empty. */
  pendingBackup: string;
  exportBackup: () => Promise<void>;
  chooseBackup: () => Promise<void>;
  cancelRestore: () => void;
  restore: () => Promise<void>;
}

/**
 * `hold` keeps the dialog shown while the save part of "Check for updates now" closes it
 * through the store.
 */
export function useSettingsForm(hold: (keep: boolean) => void) {
  const config = useAppStore((s) => s.config);
  const saveConfig = useAppStore((s) => s.saveConfig);
  const checkForUpdates = useAppStore((s) => s.checkForUpdates);
  const setShowSettings = useAppStore((s) => s.setShowSettings);
  const exportDataBackup = useAppStore((s) => s.exportDataBackup);
  const restoreDataBackup = useAppStore((s) => s.restoreDataBackup);

  const [form, setForm] = useState<SettingsForm>(() => settingsFormFrom(config));
  const [logoCheck, setLogoCheck] = useState<BrandingValidation | null>(null);
  const [saving, setSaving] = useState(false);
  const [checking, setChecking] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [restoring, setRestoring] = useState(false);
  const [pendingBackup, setPendingBackup] = useState('');
  const [error, setError] = useState('');

  const updateSourceUrl = config?.updateSourceUrl ?? '';
  const logoRefused = logoCheck !== null && !logoCheck.ok;
  const edit: EditSettings = (fields) => setForm((f) => ({ ...f, ...fields }));
  const close = () => {
    hold(false);
    setShowSettings(false);
  };

  /** Saves the form; true when stored. */
  const save = async (): Promise<boolean> => {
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
    const saved = await save();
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
    edit({ consultantLogoPath: chosen });
    try {
      setLogoCheck(await validateBrandingImage(chosen));
    } catch {
      setLogoCheck(null);
    }
  };

  const browseExportFolder = async () => {
    try {
      const chosen = await openDialog({ multiple: false, directory: true });
      if (typeof chosen === 'string') edit({ exportFolder: chosen });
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

  const backup: SettingsBackup = {
    exporting,
    restoring,
    pendingBackup,
    exportBackup,
    chooseBackup,
    cancelRestore: () => setPendingBackup(''),
    restore,
  };

  return {
    form,
    edit,
    logoCheck,
    logoRefused,
    saving,
    checking,
    /** "Check for updates now" saves the form first, so a refused logo disables it as well. */
    checkDisabled: saving || checking || logoRefused || !updateSourceUrl.trim(),
    error,
    close,
    save,
    checkNow,
    browseLogo,
    browseExportFolder,
    backup,
  };
}
