/** The Billing view's figures and texts, worked out from the month's invoice records. */
import type { InvoiceRecord } from '../records';
import { formatMoney } from '../lib/money';

export interface BillingTotals {
  clientCount: number;
  amountDue: number;
  amountPaid: number;
  balance: number;
}

/** Distinct clients, the sums due and paid, and what is outstanding of the sums. */
export function billingTotals(invoices: readonly InvoiceRecord[]): BillingTotals {
  const amountDue = invoices.reduce((sum, invoice) => sum + invoice.amountDue, 0);
  const amountPaid = invoices.reduce((sum, invoice) => sum + invoice.amountPaid, 0);
  return {
    clientCount: new Set(invoices.map((invoice) => invoice.clientId)).size,
    amountDue,
    amountPaid,
    balance: Math.max(amountDue - amountPaid, 0),
  };
}

/** The number an invoice carries until a configured one is given: "{YYYY-MM}-{client name}". */
export function fallbackNumber(invoice: Pick<InvoiceRecord, 'month' | 'clientName'>): string {
  return `${invoice.month.slice(0, 7)}-${invoice.clientName}`;
}

/** True when the invoice's number is the fallback number, in any case and with any outer spaces. */
export function hasFallbackNumber(invoice: Pick<InvoiceRecord, 'month' | 'clientName' | 'invoiceNumber'>): boolean {
  const number = invoice.invoiceNumber.trim().toLowerCase();
  return number !== '' && number === fallbackNumber(invoice).trim().toLowerCase();
}

/** How the amount due comes about, by billing model. */
export function describeInvoiceAmount(invoice: InvoiceRecord, currencyCode: string, currencySymbol: string): string {
  const money = (amount: number) => formatMoney(amount, currencyCode, currencySymbol);
  const hours = (value: number) => value.toFixed(1);
  if (invoice.billingModel === 'retainerFlat') {
    return `${money(invoice.retainerFee)} flat retainer · ${hours(invoice.usedHours)}h used of ${hours(invoice.includedHours)}h`;
  }
  if (invoice.billingModel === 'retainerPlusOverage') {
    return `${money(invoice.retainerFee)} retainer + ${hours(invoice.overageHours)}h overage at ${money(invoice.hourlyRate)}/h`;
  }
  return `${hours(invoice.usedHours)}h at ${money(invoice.hourlyRate)}/h`;
}
