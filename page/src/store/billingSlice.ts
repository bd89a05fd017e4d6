/**
 * The month shown in the Billing view: moving between billing months, loading that month's
 * invoices with the list of invoiced months, and the collapsed state of its rows.
 */
import * as commands from '../commands';
import { addMonths, currentMonthStart } from '../lib/dates';
import { earliestBillingMonth } from './rows';
import { setStatus } from './status';
import type { AppState, BillingActions, SliceContext } from './types';

type BillingState = Pick<AppState, 'billingReference' | 'invoices' | 'invoiceMonths' | 'billingCollapsedRows'>;

/** The current month, no invoices loaded, every row in its default state. */
export function initialBillingState(now: Date): BillingState {
  return { billingReference: currentMonthStart(now), invoices: [], invoiceMonths: [], billingCollapsedRows: {} };
}

/**
 * Fetches the burn figures and the month's invoices at the same time and waits for both: the
 * step after every change that moves hours or clients.
 */
export async function refreshBurnAndInvoices(ctx: SliceContext): Promise<void> {
  await Promise.all([ctx.get().refreshBurn(), ctx.get().refreshInvoices()]);
}

export function createBillingSlice(ctx: SliceContext): BillingActions {
  const { set, get, runtime } = ctx;
  const now = () => new Date(runtime.clock.now());

  return {
    async refreshInvoices() {
      const reference = get().billingReference;
      const [invoiceReply, monthsReply] = await Promise.all([
        commands.getMonthlyInvoices(reference).catch(() => []),
        commands.getInvoiceMonths().catch(() => []),
      ]);
      // A reply for a month no longer shown would put its invoices under the wrong month.
      if (get().billingReference !== reference) return;
      const invoices = Array.isArray(invoiceReply) ? invoiceReply : [];
      const invoiceMonths = Array.isArray(monthsReply) ? monthsReply : [];
      const keys = new Set(invoices.map((invoice) => `${invoice.clientId}-${invoice.month}`));
      const billingCollapsedRows = Object.fromEntries(
        Object.entries(get().billingCollapsedRows).filter(([key]) => keys.has(key)),
      );
      set({ invoices, invoiceMonths, billingCollapsedRows });
    },

    async prevBillingMonth() {
      const earliest = earliestBillingMonth(get().invoiceMonths, now());
      if (!(get().billingReference > earliest)) {
        setStatus(ctx, 'No earlier billing months.', 'gray');
        return;
      }
      set({ billingReference: addMonths(get().billingReference, -1) });
      await get().refreshInvoices();
    },
    async nextBillingMonth() {
      set({ billingReference: addMonths(get().billingReference, 1) });
      await get().refreshInvoices();
    },
    async homeBillingMonth() {
      set({ billingReference: currentMonthStart(now()) });
      await get().refreshInvoices();
    },

    toggleBillingRowCollapsed(rowKey, defaultCollapsed) {
      const current = get().billingCollapsedRows;
      const collapsed = rowKey in current ? current[rowKey] : defaultCollapsed;
      set({ billingCollapsedRows: { ...current, [rowKey]: !collapsed } });
    },
  };
}
