import { act } from '@testing-library/react';
import { setBridgeForTests } from '../bridge';
import type { BurnSummary, Client, InvoiceRecord, RowData } from '../records';
import { resetAppStore, useAppStore, type AppStateStore } from '../store';
import { afterNextFrame } from '../store/clock';
import { createFakeBridge } from './fakeBridge';
import { settle } from './manualClock';

/**
 * The store back at its initial state, over a native side that takes the view preferences
 * (the view toggles send them) and rejects every other command.
 */
export function freshViewStore(): void {
  resetAppStore();
  setBridgeForTests(createFakeBridge({ save_ui_prefs: () => null }));
}

/** Merges `fields` into the store as an action would, inside React's act. */
export function setStore(fields: Partial<AppStateStore>): void {
  act(() => {
    useAppStore.setState(fields);
  });
}

/**
 * Waits, inside React's act, for the task after the next frame, by which a day cell has handed
 * the keys typed into it to the store (the cell shows them at once, the store takes them then).
 */
export async function handedOver(): Promise<void> {
  await act(async () => {
    await new Promise<void>((resolve) => afterNextFrame(resolve));
    await settle();
  });
}

/** A client with every key, active, hourly, with one project list. */
export function makeClient(over: Partial<Client> = {}): Client {
  return {
    id: 'client-1',
    name: 'Acme',
    project: '',
    projects: [],
    invoiceTo: '',
    invoiceCc: '',
    invoiceBcc: '',
    billingContact: '',
    billingAddress: '',
    purchaseOrder: '',
    hourlyRate: 100,
    billingModel: 'hourly',
    retainerFee: 0,
    retainerHours: 20,
    rolloverHours: 0,
    warningPercent: 80,
    active: true,
    ...over,
  };
}

/** A row; `days` may be given shorter and is filled up to seven empty texts. */
export function makeRow(over: Partial<RowData> = {}): RowData {
  const days = [...(over.days ?? [])];
  while (days.length < 7) days.push('');
  return { clientId: '', clientName: '', project: '', notes: '', ...over, days };
}

/** A burn summary of May 2026 for `client-1`. */
export function makeSummary(over: Partial<BurnSummary> = {}): BurnSummary {
  return {
    clientId: 'client-1',
    clientName: 'Acme',
    project: '',
    periodStart: '2026-05-01',
    periodEnd: '2026-05-31',
    daysRemaining: 12,
    includedHours: 20,
    usedHours: 10,
    remainingHours: 10,
    overageHours: 0,
    overageAmount: 0,
    burnPercent: 50,
    expectedBurnPercent: 50,
    paceDeltaPercent: 0,
    paceStatus: 'onTrack',
    status: 'healthy',
    ...over,
  };
}

/** An hourly invoice of May 2026 for `client-1`: 10 hours at 100, unpaid, unlocked, never sent. */
export function makeInvoice(over: Partial<InvoiceRecord> = {}): InvoiceRecord {
  return {
    clientId: 'client-1',
    clientName: 'Acme',
    month: '2026-05-01',
    usedHours: 10,
    hourlyRate: 100,
    billingModel: 'hourly',
    retainerFee: 0,
    includedHours: 0,
    overageHours: 0,
    amountDue: 1000,
    amountPaid: 0,
    status: 'unpaid',
    locked: false,
    sentAt: null,
    paidAt: null,
    updatedAt: '2026-05-20T10:00:00Z',
    invoiceNumber: 'INV-001',
    exportCount: 0,
    lastExportedAt: null,
    ...over,
  };
}
