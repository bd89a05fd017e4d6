/**
 * A started store over the bridge's test double: a native side that answers every command the
 * store uses at start-up with an empty store, on a manual clock, at local noon of Wednesday
 * 2026-05-20 (so the current week is 2026-05-18 for a Monday start, whatever the time zone).
 */
import { setBridgeForTests } from '../bridge';
import type { ConfigPublic, RowData } from '../records';
import { resetAppStore, useAppStore } from '../store';
import { createFakeBridge, type FakeBridge, type FakeHandler } from './fakeBridge';
import { createManualClock, settle, type ManualClock } from './manualClock';

export const testNow = new Date(2026, 4, 20, 12, 0, 0).getTime();
export const testWeek = '2026-05-18';
export const testMonth = '2026-05-01';

export function testConfig(overrides: Partial<ConfigPublic> = {}): ConfigPublic {
  return {
    checkUpdates: false,
    consultantName: 'Ada Consulting',
    consultantLogoPath: '',
    consultantLogoIconPath: '',
    exportFolder: '',
    updateSourceUrl: '',
    dateFormat: 'local',
    weekStartDay: 1,
    currencyCode: 'USD',
    currencySymbol: '$',
    consultantAddress: '',
    invoiceTerms: 'Due on receipt',
    taxLabel: 'Tax',
    taxRate: 0,
    paymentInstructions: '',
    invoiceNumberPrefix: 'INV',
    nextInvoiceNumber: 1,
    compactView: false,
    notesWrap: false,
    burnCompact: false,
    clientTabs: false,
    activeClientId: '',
    autoSave: true,
    onboardingCompleted: true,
    ...overrides,
  };
}

export function row(clientId: string, project: string, days: string[] = [], notes = ''): RowData {
  return {
    clientId,
    clientName: clientId ? `Client ${clientId}` : '',
    project,
    notes,
    days: [...days, '', '', '', '', '', '', ''].slice(0, 7),
  };
}

/** The handlers of an empty, healthy native side. */
export function emptyNative(): Record<string, FakeHandler> {
  return {
    'plugin:app|version': () => '1.2.3',
    get_config: () => testConfig(),
    get_changelog: () => [],
    get_clients: () => [],
    check_install_prompt: () => 'skipped',
    get_week_rows: () => [],
    save_week_rows: () => null,
    copy_last_week: () => [],
    get_burn_summaries: () => [],
    get_monthly_invoices: () => [],
    get_invoice_months: () => [],
    save_ui_prefs: () => null,
    check_for_update: () => null,
  };
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

/** A reply the test hands over when it chooses. */
export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export interface StoreHarness {
  fake: FakeBridge;
  clock: ManualClock;
  store: typeof useAppStore;
  state: () => ReturnType<typeof useAppStore.getState>;
  settle: typeof settle;
}

/** A fresh store on a manual clock; `init` not yet run. */
export function freshStore(handlers: Record<string, FakeHandler> = {}): StoreHarness {
  const fake = createFakeBridge({ ...emptyNative(), ...handlers });
  setBridgeForTests(fake);
  const clock = createManualClock(testNow);
  resetAppStore(clock);
  return { fake, clock, store: useAppStore, state: () => useAppStore.getState(), settle };
}

/** A fresh store after `init` has finished. */
export async function startedStore(handlers: Record<string, FakeHandler> = {}): Promise<StoreHarness> {
  const harness = freshStore(handlers);
  await harness.state().init();
  return harness;
}

/** Makes the grid's first row, of `client-1`, unsaved without letting the autosave run. */
export function editGrid(h: StoreHarness): void {
  h.state().addRow();
  h.state().updateRowClient(0, 'client-1');
  h.state().updateDay(0, 0, '2');
}
