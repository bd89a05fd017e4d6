/**
 * The settings as the settings dialog and the set-up assistant edit them: their values copied
 * from the stored settings with the fallbacks for missing ones, and their number rules.
 */
import { currencyFromSymbol } from '../lib';
import type { ConfigPublic, ConfigValues } from '../records';
import type { SaveConfigArgs } from '../store/types';

/** The first days of the week as the forms offer them, Monday first. */
export const weekStartOptions: ReadonlyArray<{ value: number; label: string }> = [
  { value: 1, label: 'Monday' },
  { value: 0, label: 'Sunday' },
  { value: 2, label: 'Tuesday' },
  { value: 3, label: 'Wednesday' },
  { value: 4, label: 'Thursday' },
  { value: 5, label: 'Friday' },
  { value: 6, label: 'Saturday' },
];

export type SettingsForm = Omit<ConfigValues, 'updateSourceUrl'>;

/** The form for `config`, each missing value (all of them without settings) taking its fallback. */
export function settingsFormFrom(config: ConfigPublic | null): SettingsForm {
  const c: Partial<ConfigPublic> = config ?? {};
  return {
    checkUpdates: c.checkUpdates ?? false,
    consultantName: c.consultantName ?? '',
    consultantLogoPath: c.consultantLogoPath ?? '',
    exportFolder: c.exportFolder ?? '',
    dateFormat: c.dateFormat ?? 'local',
    weekStartDay: c.weekStartDay ?? 1,
    currencyCode: c.currencyCode ?? currencyFromSymbol(c.currencySymbol),
    currencySymbol: c.currencySymbol ?? '$',
    consultantAddress: c.consultantAddress ?? '',
    invoiceTerms: c.invoiceTerms ?? 'Due on receipt',
    taxLabel: c.taxLabel ?? 'Tax',
    taxRate: c.taxRate ?? 0,
    paymentInstructions: c.paymentInstructions ?? '',
    invoiceNumberPrefix: c.invoiceNumberPrefix ?? 'INV',
    nextInvoiceNumber: c.nextInvoiceNumber ?? 1,
  };
}

/**
 * The set-up assistant's values for `config`: the dialog's, except that a missing update check
 * is on and a missing currency is US dollars.
 */
export function setupSettingsFrom(config: ConfigPublic | null): SettingsForm {
  return {
    ...settingsFormFrom(config),
    checkUpdates: config?.checkUpdates ?? true,
    currencyCode: config?.currencyCode ?? 'USD',
  };
}

/** The values of `saveConfig` in its order, with the stored update address. */
export function saveConfigArgs(form: SettingsForm, updateSourceUrl: string): SaveConfigArgs {
  return [
    form.checkUpdates,
    form.consultantName,
    form.consultantLogoPath,
    form.exportFolder,
    updateSourceUrl,
    form.dateFormat,
    form.weekStartDay,
    form.currencyCode,
    form.currencySymbol,
    form.consultantAddress,
    form.invoiceTerms,
    form.taxLabel,
    form.taxRate,
    form.paymentInstructions,
    form.invoiceNumberPrefix,
    form.nextInvoiceNumber,
  ];
}

/** The typed text read as a decimal number (as far as it reads) within 0 to 100; else `previous`. */
export function clampPercent(text: string, previous: number): number {
  const value = Number.parseFloat(text);
  if (!Number.isFinite(value)) return previous;
  return Math.min(100, Math.max(0, value));
}

/** The typed text as an invoice number: rounded down, at least 1; else `previous`. */
export function parseInvoiceNumber(text: string, previous: number): number {
  const value = Number.parseFloat(text);
  if (!Number.isFinite(value)) return previous;
  return Math.max(1, Math.floor(value));
}

/** The number that new invoices get next, as the help line shows it ("INV-007"). */
export function invoiceNumberSample(prefix: string, next: number): string {
  const number = Math.max(1, Math.floor(next || 1));
  return `${prefix.trim() || 'INV'}-${String(number).padStart(3, '0')}`;
}

const configSerials = new WeakMap<object, number>();
let lastSerial = 0;

/**
 * The logo preview's address. It carries the serial of the settings it was read with, so
 * that after each save (which may prepare a new icon under the same file name) the window
 * loads the image again instead of showing the one it holds.
 */
export function logoPreviewSrc(convert: (path: string) => string, path: string, config: ConfigPublic | null): string {
  let serial = 0;
  if (config) {
    serial = configSerials.get(config) ?? ++lastSerial;
    configSerials.set(config, serial);
  }
  return `${convert(path)}?v=${serial}`;
}
