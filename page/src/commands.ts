/**
 * One typed wrapper per native command. These are the only callers of the bridge's
 * `invoke`; every other part of the page goes through them. Each resolves with the reply
 * or rejects with the bare error text (a string).
 */
import { invoke } from './bridge';
import {
  normalizeRows,
  type BrandingValidation,
  type BurnSummary,
  type ChangelogEntry,
  type Client,
  type ConfigPublic,
  type ConfigValues,
  type InstallPromptState,
  type InvoiceRecord,
  type InvoiceStatusUpdate,
  type RowData,
  type UpdateOffer,
  type ViewPrefs,
} from './records';

export { getVersion, openDialog, openPath, openUrl, revealItemInDir, convertFileSrc, hasShellBridge } from './bridge';

// Settings, view preferences and the set-up flag.

export function getConfig(): Promise<ConfigPublic> {
  return invoke<ConfigPublic>('get_config');
}

export function saveConfig(values: ConfigValues): Promise<null> {
  return invoke<null>('save_config', { ...values });
}

export function saveUiPrefs(prefs: ViewPrefs): Promise<null> {
  return invoke<null>('save_ui_prefs', { ...prefs });
}

export function setOnboardingCompleted(): Promise<null> {
  return invoke<null>('set_onboarding_completed');
}

export function validateBrandingImage(path: string): Promise<BrandingValidation> {
  return invoke<BrandingValidation>('validate_branding_image', { path });
}

// Clients.

export function getClients(): Promise<Client[]> {
  return invoke<Client[]>('get_clients');
}

export function saveClient(client: Client): Promise<Client> {
  return invoke<Client>('save_client', { client });
}

export function deleteClient(clientId: string): Promise<null> {
  return invoke<null>('delete_client', { clientId });
}

// Weeks. Rows that come back are normalised to seven text cells before anyone sees them.

export async function getWeekRows(weekStart: string): Promise<RowData[]> {
  return normalizeRows(await invoke<unknown>('get_week_rows', { weekStart }));
}

export function saveWeekRows(weekStart: string, rows: RowData[]): Promise<null> {
  return invoke<null>('save_week_rows', { weekStart, rows });
}

export async function copyLastWeek(weekStart: string): Promise<RowData[]> {
  return normalizeRows(await invoke<unknown>('copy_last_week', { weekStart }));
}

// Burn and invoices.

export function getBurnSummaries(reference: string): Promise<BurnSummary[]> {
  return invoke<BurnSummary[]>('get_burn_summaries', { reference });
}

export function getMonthlyInvoices(reference: string): Promise<InvoiceRecord[]> {
  return invoke<InvoiceRecord[]>('get_monthly_invoices', { reference });
}

export function getInvoiceMonths(): Promise<string[]> {
  return invoke<string[]>('get_invoice_months');
}

export function updateInvoiceStatus(update: InvoiceStatusUpdate): Promise<InvoiceRecord> {
  return invoke<InvoiceRecord>('update_invoice_status', { ...update });
}

export function reassignInvoiceNumber(clientId: string, month: string): Promise<InvoiceRecord> {
  return invoke<InvoiceRecord>('reassign_invoice_number', { clientId, month });
}

// Exports, backup and restore. An empty or missing folder leaves the choice to the native side.

export function exportPeriodCsv(reference: string, exportFolder?: string): Promise<string> {
  return invoke<string>('export_period_csv', { reference, exportFolder });
}

export function exportInvoicePdf(clientId: string, month: string, exportFolder?: string): Promise<string> {
  return invoke<string>('export_invoice_pdf', { clientId, month, exportFolder });
}

export function exportInvoiceHtml(
  clientId: string,
  month: string,
  exportFolder?: string,
  autoPrint?: boolean,
): Promise<string> {
  return invoke<string>('export_invoice_html', { clientId, month, exportFolder, autoPrint });
}

export function exportDataBackup(exportFolder?: string): Promise<string> {
  return invoke<string>('export_data_backup', { exportFolder });
}

export function restoreDataBackup(backupPath: string): Promise<null> {
  return invoke<null>('restore_data_backup', { backupPath });
}

export function openExportFile(path: string): Promise<null> {
  return invoke<null>('open_export_file', { path });
}

// Version history and the update check.

export function getChangelog(): Promise<ChangelogEntry[]> {
  return invoke<ChangelogEntry[]>('get_changelog');
}

export function checkForUpdate(currentVersion: string): Promise<UpdateOffer | null> {
  return invoke<UpdateOffer | null>('check_for_update', { currentVersion });
}

// Installation and the dock.

export function checkInstallPrompt(): Promise<InstallPromptState> {
  return invoke<InstallPromptState>('check_install_prompt');
}

export function installApp(): Promise<string> {
  return invoke<string>('install_app');
}

export function skipInstallPrompt(): Promise<null> {
  return invoke<null>('skip_install_prompt');
}

export function dockPinAvailable(): Promise<boolean> {
  return invoke<boolean>('dock_pin_available');
}

export function pinToDock(): Promise<null> {
  return invoke<null>('pin_to_dock');
}
