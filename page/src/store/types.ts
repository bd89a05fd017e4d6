/**
 * The shape of the page's one state store: its 40 state fields, all of its actions, the
 * page-wide values that live beside them, and what each group of actions is built from.
 */
import type { Clock, TimerHandle } from './clock';
import type { BurnSummary, ChangelogEntry, Client, ConfigPublic, InvoiceRecord, RowData } from '../records';

/** The autosave delay after the last grid edit. */
export const autosaveDelayMs = 300;
/** How long a green status is held against later green and gray ones. */
export const statusHoldMs = 2500;
/** How many entries the undo and the redo stack keep. */
export const historyLimit = 100;

export type StatusColor = 'green' | 'yellow' | 'red' | 'gray';
export type ActiveTab = 'work' | 'billing';

/** An action waiting for the unsaved-changes decision, with the dialog's texts. */
export interface PendingDiscardAction {
  title: string;
  message: string;
  /** Shown after "Save and ". */
  confirmLabel: string;
  /** Text of the discard button; absent means the dialog's default. */
  discardLabel?: string;
  /** True hides the save choice. */
  suppressSave: boolean;
  /** What runs when the user goes on; it may wait for commands. */
  action: () => void | Promise<void>;
}

/** An export waiting for its destination to be confirmed. */
export interface PendingExport {
  type: 'csv' | 'invoice';
  title: string;
  destination: string;
  clientId?: string;
  month?: string;
  locked?: boolean;
  format?: 'pdf' | 'html';
}

/** A finished invoice export to report. */
export interface CompletedExport {
  format: 'PDF' | 'HTML';
  path: string;
  title: string;
  message: string;
  warning?: string;
}

export interface AppState {
  weekStart: string;
  billingReference: string;
  rows: RowData[];
  savedRows: RowData[];
  undoStack: RowData[][];
  redoStack: RowData[][];
  clients: Client[];
  burnSummaries: BurnSummary[];
  invoices: InvoiceRecord[];
  invoiceMonths: string[];
  config: ConfigPublic | null;
  showOnboarding: boolean;
  changelog: ChangelogEntry[];
  status: string;
  statusColor: StatusColor;
  isLoading: boolean;
  showSettings: boolean;
  showClients: boolean;
  showHelp: boolean;
  showInstall: boolean;
  installIsRepair: boolean;
  showVersionLog: boolean;
  editingClient: Client | null;
  updateBanner: string | null;
  updateUrl: string | null;
  pendingExport: PendingExport | null;
  completedExport: CompletedExport | null;
  invoiceExportInProgress: string;
  pendingDiscardAction: PendingDiscardAction | null;
  appVersion: string;
  activeTab: ActiveTab;
  compactView: boolean;
  notesWrap: boolean;
  burnCompact: boolean;
  clientTabs: boolean;
  activeClientId: string;
  billingCollapsedRows: Record<string, boolean>;
  autoSave: boolean;
  hasUnsavedChanges: boolean;
  hasInitialized: boolean;
}

/** The sixteen settings values of `saveConfig`, in the order of `save_config`'s keys. */
export type SaveConfigArgs = [
  checkUpdates: boolean,
  consultantName: string,
  consultantLogoPath: string,
  exportFolder: string,
  updateSourceUrl: string,
  dateFormat: string,
  weekStartDay: number,
  currencyCode: string,
  currencySymbol: string,
  consultantAddress: string,
  invoiceTerms: string,
  taxLabel: string,
  taxRate: number,
  paymentInstructions: string,
  invoiceNumberPrefix: string,
  nextInvoiceNumber: number,
];

/** Start-up, the update check, the status line and the view toggles. */
export interface AppActions {
  init: () => Promise<void>;
  checkForUpdates: () => Promise<void>;
  setShowSettings: (visible: boolean) => void;
  setShowClients: (visible: boolean) => void;
  setShowHelp: (visible: boolean) => void;
  setShowInstall: (visible: boolean) => void;
  setShowVersionLog: (visible: boolean) => void;
  setEditingClient: (client: Client | null) => void;
  dismissUpdateBanner: () => void;
  setActiveTab: (tab: ActiveTab) => void;
  toggleCompactView: () => void;
  toggleNotesWrap: () => void;
  toggleBurnCompact: () => void;
  toggleClientTabs: () => void;
  setActiveClientId: (clientId: string) => void;
  setAutoSave: (enabled: boolean) => void;
}

/** Loading, moving, editing, undo, saving and the unsaved-changes decision. */
export interface WeekActions {
  loadWeek: () => Promise<void>;
  refreshBurn: () => Promise<void>;
  prevWeek: () => Promise<void>;
  nextWeek: () => Promise<void>;
  homeWeek: () => Promise<void>;
  addRow: (client?: Client) => void;
  deleteRow: (rowIndex: number) => void;
  updateRowClient: (rowIndex: number, clientId: string) => void;
  updateProject: (rowIndex: number, project: string) => void;
  updateNotes: (rowIndex: number, notes: string) => void;
  updateDay: (rowIndex: number, dayIndex: number, text: string) => void;
  undo: () => void;
  redo: () => void;
  saveCurrentWeek: () => Promise<void>;
  copyLastWeek: () => Promise<void>;
  clearCurrentWeek: () => void;
  confirmDiscardAction: (choice: 'save' | 'discard') => Promise<void>;
  cancelDiscardAction: () => void;
}

/** The Billing view's month: its invoices, moving between months and collapsing its rows. */
export interface BillingActions {
  refreshInvoices: () => Promise<void>;
  prevBillingMonth: () => Promise<void>;
  nextBillingMonth: () => Promise<void>;
  homeBillingMonth: () => Promise<void>;
  /** Flips a Billing row ("{clientId}-{month}") from its current or default state. */
  toggleBillingRowCollapsed: (rowKey: string, defaultCollapsed: boolean) => void;
}

/** CSV, invoice documents, backup and restore. */
export interface ExportActions {
  exportCsv: () => Promise<void>;
  exportInvoiceHtml: (clientId: string, month: string) => Promise<void>;
  exportInvoicePdf: (clientId: string, month: string) => Promise<void>;
  exportDataBackup: (folder: string) => Promise<void>;
  restoreDataBackup: (backupPath: string) => Promise<void>;
  setPendingExportDestination: (folder: string) => void;
  confirmPendingExport: () => Promise<void>;
  cancelPendingExport: () => void;
  openCompletedExport: () => Promise<void>;
  revealCompletedExport: () => Promise<void>;
  dismissCompletedExport: () => void;
}

/** Clients, settings, the set-up assistant and invoice status. */
export interface RecordActions {
  /** Rejects with the command's error text; the caller shows it. */
  saveClient: (client: Client) => Promise<void>;
  /** Rejects with the command's error text; the caller shows it. */
  deleteClient: (clientId: string) => Promise<void>;
  /** Rejects with the command's error text; the caller shows it. */
  saveConfig: (...values: SaveConfigArgs) => Promise<void>;
  setShowOnboarding: (visible: boolean) => void;
  /** Rejects with the command's error text; the caller shows it. */
  completeOnboarding: () => Promise<void>;
  /** Rejects with the command's error text; the caller shows it. */
  skipOnboarding: () => Promise<void>;
  toggleInvoicePaid: (clientId: string, paid: boolean, sentDate: string) => Promise<void>;
  markInvoiceSent: (clientId: string, sentDate: string) => Promise<void>;
  unlockInvoice: (clientId: string) => Promise<void>;
  reassignInvoiceNumber: (clientId: string, month: string) => Promise<void>;
  updateInvoicePayment: (clientId: string, amount: number, sentDate: string) => Promise<void>;
}

export type AppStateStore = AppState & AppActions & WeekActions & BillingActions & ExportActions & RecordActions;

type SetState = (partial: Partial<AppState>) => void;
type GetState = () => AppStateStore;

/** Page-wide values that live beside the store's state rather than in it. */
export interface StoreRuntime {
  clock: Clock;
  /** While the clock is before this time, green and gray texts through the hold are held back. */
  statusHoldUntil: number;
  /** The pending autosave timer. */
  autosaveTimer: TimerHandle | null;
  /**
   * The autosave whose timer came due and that waits for the next frame to start; cancelling
   * the timer cancels it too.
   */
  autosaveStart: object | null;
  /** The running autosave loop, which others can wait for. */
  runningSave: Promise<void> | null;
  /** Another autosave pass is due. */
  autosavePending: boolean;
  /** The week the rows in `rows` were loaded from; saves go only to this week, and only while shown. */
  rowsWeek: string;
}

/** What every group of actions is built from: the store's setter and getter and its runtime. */
export interface SliceContext {
  set: SetState;
  get: GetState;
  runtime: StoreRuntime;
}
