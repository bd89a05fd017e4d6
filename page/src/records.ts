/**
 * The records the page receives from the native side and sends back, as far as the page
 * touches them. Keys are the JSON keys of the command interface (camelCase).
 */

export type BillingModel = 'hourly' | 'retainerFlat' | 'retainerPlusOverage';

/** One client and its retainer terms. */
export interface Client {
  id: string;
  name: string;
  project: string;
  projects: string[];
  invoiceTo: string;
  invoiceCc: string;
  invoiceBcc: string;
  billingContact: string;
  billingAddress: string;
  purchaseOrder: string;
  hourlyRate: number;
  /** "hourly", "retainerFlat" or "retainerPlusOverage" as stored; read leniently. */
  billingModel: BillingModel | string;
  retainerFee: number;
  retainerHours: number;
  rolloverHours: number;
  warningPercent: number;
  active: boolean;
}

/** One row of a week: exactly seven day cells holding hours as typed. */
export interface RowData {
  clientId: string;
  clientName: string;
  project: string;
  notes: string;
  days: string[];
}

export type PaceStatus = 'ahead' | 'behind' | 'onTrack';
export type BurnStatus = 'over' | 'atRisk' | 'healthy';

/** The burn figures of one active client for one calendar month. */
export interface BurnSummary {
  clientId: string;
  clientName: string;
  project: string;
  periodStart: string;
  periodEnd: string;
  daysRemaining: number;
  includedHours: number;
  usedHours: number;
  remainingHours: number;
  overageHours: number;
  overageAmount: number;
  burnPercent: number;
  expectedBurnPercent: number;
  paceDeltaPercent: number;
  paceStatus: PaceStatus | string;
  status: BurnStatus | string;
}

export type DateFormat = 'local' | 'us' | 'europe' | 'iso';

/** The settings as the page receives them from `get_config`, normalised. */
export interface ConfigPublic {
  checkUpdates: boolean;
  consultantName: string;
  consultantLogoPath: string;
  consultantLogoIconPath: string;
  exportFolder: string;
  updateSourceUrl: string;
  dateFormat: DateFormat | string;
  weekStartDay: number;
  currencyCode: string;
  currencySymbol: string;
  consultantAddress: string;
  invoiceTerms: string;
  taxLabel: string;
  taxRate: number;
  paymentInstructions: string;
  invoiceNumberPrefix: string;
  nextInvoiceNumber: number;
  compactView: boolean;
  notesWrap: boolean;
  burnCompact: boolean;
  clientTabs: boolean;
  activeClientId: string;
  autoSave: boolean;
  onboardingCompleted: boolean;
}

/** The sixteen values `save_config` takes, under their keys. */
export type ConfigValues = Pick<
  ConfigPublic,
  | 'checkUpdates'
  | 'consultantName'
  | 'consultantLogoPath'
  | 'exportFolder'
  | 'updateSourceUrl'
  | 'dateFormat'
  | 'weekStartDay'
  | 'currencyCode'
  | 'currencySymbol'
  | 'consultantAddress'
  | 'invoiceTerms'
  | 'taxLabel'
  | 'taxRate'
  | 'paymentInstructions'
  | 'invoiceNumberPrefix'
  | 'nextInvoiceNumber'
>;

/** The six view preferences `save_ui_prefs` takes. */
export type ViewPrefs = Pick<
  ConfigPublic,
  'compactView' | 'notesWrap' | 'burnCompact' | 'clientTabs' | 'activeClientId' | 'autoSave'
>;

/** The result of checking a logo image. */
export interface BrandingValidation {
  ok: boolean;
  errors: string[];
  warnings: string[];
  width: number;
  height: number;
  format: string;
  iconPath: string;
  invoiceLogoPath: string;
}

/** The invoice of one client for one month. */
export interface InvoiceRecord {
  clientId: string;
  clientName: string;
  month: string;
  usedHours: number;
  hourlyRate: number;
  billingModel: BillingModel | string;
  retainerFee: number;
  includedHours: number;
  overageHours: number;
  amountDue: number;
  amountPaid: number;
  /** "paid" or "unpaid" as the page sets it; any text may be stored. */
  status: string;
  locked: boolean;
  sentAt: string | null;
  paidAt: string | null;
  updatedAt: string;
  invoiceNumber: string;
  exportCount: number;
  lastExportedAt: string | null;
}

/** One entry of the built-in version history. */
export interface ChangelogEntry {
  version: string;
  date: string;
  summary: string;
}

/** What `check_install_prompt` answers. */
export type InstallPromptState = 'installed' | 'repair' | 'prompt' | 'skipped';

/** The optional fields `update_invoice_status` changes; a key left out keeps its stored value. */
export interface InvoiceStatusUpdate {
  clientId: string;
  month: string;
  status: string;
  amountPaid?: number;
  locked?: boolean;
  sentAt?: string;
}

/** What a newer version offers: [version, download address]. */
export type UpdateOffer = [string, string];

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/**
 * A row as the grid needs it: every text field a text and exactly seven day texts. Rows come
 * from the data file, which a person may have edited by hand, so a missing, short, long or
 * non-text `days` list must not reach the grid.
 */
export function normalizeRow(value: unknown): RowData {
  const raw = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  const days = Array.isArray(raw.days) ? raw.days : [];
  return {
    clientId: text(raw.clientId),
    clientName: text(raw.clientName),
    project: text(raw.project),
    notes: text(raw.notes),
    days: Array.from({ length: 7 }, (_, index) => text(days[index])),
  };
}

/** `normalizeRow` over a reply that should be a list of rows; anything else is no rows. */
export function normalizeRows(value: unknown): RowData[] {
  return Array.isArray(value) ? value.map(normalizeRow) : [];
}
