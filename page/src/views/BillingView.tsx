import { useState, type ReactNode } from 'react';
import type { InvoiceRecord } from '../records';
import { formatMonthLabel } from '../lib/dates';
import { currencyOf, formatMoney } from '../lib/money';
import { defaultSentDate, formatSentDate } from '../lib/sentDates';
import { earliestBillingMonth, useAppStore } from '../store';
import { billingTotals, describeInvoiceAmount, fallbackNumber, hasFallbackNumber } from './billingRules';
import { PaymentEditor } from './controls/PaymentEditor';
import { SentDatePicker } from './controls/SentDatePicker';

type Tone = 'amber' | 'green' | 'slate';

const tileTones: Record<Tone, string> = {
  amber: 'border-amber-200 bg-amber-50 text-amber-900',
  green: 'border-green-200 bg-green-50 text-green-900',
  slate: 'border-slate-200 bg-slate-50 text-slate-950',
};

/** One total box. */
function SummaryTile({ label, value, tone = 'slate' }: { label: string; value: string; tone?: Tone }) {
  return (
    <div className={`rounded-lg border px-3 py-2 ${tileTones[tone]}`} data-tone={tone}>
      <div className="text-[11px] font-bold uppercase opacity-70">{label}</div>
      <div className="text-lg font-bold tabular-nums">{value}</div>
    </div>
  );
}

type BadgeTone = 'paid' | 'unpaid' | 'sent' | 'locked';

const badgeTones: Record<BadgeTone, string> = {
  paid: 'border-green-300 bg-green-50 text-green-800',
  unpaid: 'border-amber-300 bg-amber-50 text-amber-800',
  sent: 'border-slate-300 bg-slate-50 text-slate-600',
  locked: 'border-slate-300 bg-slate-100 text-slate-700',
};

/** One pill. */
function StatusBadge({ tone, children }: { tone: BadgeTone; children: ReactNode }) {
  return (
    <span
      data-tone={tone}
      className={`inline-flex shrink-0 items-center rounded-full border px-2 py-0.5 text-[11px] font-bold ${
        badgeTones[tone] ?? badgeTones.locked
      }`}
    >
      {children}
    </span>
  );
}

interface Display {
  dateFormat: string;
  currencyCode: string;
  currencySymbol: string;
  weekStartDay: number;
  exportFolder: string;
}

function InvoiceRow({
  invoice,
  display,
  pickedDate,
  onPick,
}: {
  invoice: InvoiceRecord;
  display: Display;
  pickedDate: string | undefined;
  onPick: (date: string) => void;
}) {
  const rowKey = `${invoice.clientId}-${invoice.month}`;
  const collapsedEntry = useAppStore((s) => s.billingCollapsedRows[rowKey]);
  const inProgress = useAppStore((s) => s.invoiceExportInProgress);
  const toggleBillingRowCollapsed = useAppStore((s) => s.toggleBillingRowCollapsed);
  const exportInvoicePdf = useAppStore((s) => s.exportInvoicePdf);
  const exportInvoiceHtml = useAppStore((s) => s.exportInvoiceHtml);
  const markInvoiceSent = useAppStore((s) => s.markInvoiceSent);
  const unlockInvoice = useAppStore((s) => s.unlockInvoice);
  const toggleInvoicePaid = useAppStore((s) => s.toggleInvoicePaid);
  const updateInvoicePayment = useAppStore((s) => s.updateInvoicePayment);
  const reassignInvoiceNumber = useAppStore((s) => s.reassignInvoiceNumber);

  const { dateFormat, currencyCode, currencySymbol } = display;
  const money = (amount: number) => formatMoney(amount, currencyCode, currencySymbol);
  const paid = invoice.status === 'paid';
  const balance = Math.max(invoice.amountDue - invoice.amountPaid, 0);
  const sentDate = pickedDate ?? (invoice.sentAt ? invoice.sentAt.slice(0, 10) : defaultSentDate(invoice.month));
  const fallback = hasFallbackNumber(invoice);
  const needsReview = !invoice.sentAt || fallback;
  const collapsed = collapsedEntry ?? true;
  const pdfRunning = inProgress === `${rowKey}-pdf`;
  const htmlRunning = inProgress === `${rowKey}-html`;
  const nothing = invoice.amountDue <= 0;
  const exportsDisabled = nothing || pdfRunning || htmlRunning;
  const htmlTitle = nothing
    ? 'Nothing to invoice this month'
    : display.exportFolder !== ''
      ? 'Create and open HTML invoice'
      : 'Choose where to create the invoice';

  return (
    <li className="rounded-lg border border-slate-200 bg-white" data-row-key={rowKey}>
      <div className="flex items-center gap-3 px-3 py-2">
        <div className="flex min-w-0 flex-1 flex-nowrap items-center gap-2">
          <button
            type="button"
            className="flex h-7 w-7 shrink-0 items-center justify-center rounded-md border border-slate-200 text-slate-600 hover:bg-slate-50"
            title={collapsed ? 'Show invoice controls' : 'Hide invoice controls'}
            aria-label={collapsed ? 'Show invoice controls' : 'Hide invoice controls'}
            aria-expanded={!collapsed}
            onClick={() => toggleBillingRowCollapsed(rowKey, true)}
          >
            {collapsed ? '▸' : '▾'}
          </button>
          <span className="truncate font-bold text-slate-900">{invoice.clientName}</span>
          <span className="shrink-0 text-xs text-slate-400">{formatMonthLabel(invoice.month, dateFormat)}</span>
          {paid ? <StatusBadge tone="paid">Paid</StatusBadge> : <StatusBadge tone="unpaid">Unpaid</StatusBadge>}
          {invoice.locked && <StatusBadge tone="locked">Locked</StatusBadge>}
          {invoice.sentAt && <StatusBadge tone="sent">{`Sent ${formatSentDate(invoice.sentAt, dateFormat)}`}</StatusBadge>}
          {needsReview && <span className="shrink-0 text-xs font-bold text-amber-600">Needs review</span>}
          {invoice.exportCount > 0 && (
            <span
              className="shrink-0 text-xs text-slate-400"
              title={`This invoice has been exported ${invoice.exportCount} times as PDF or HTML`}
            >
              {`Exported ${invoice.exportCount}x`}
            </span>
          )}
        </div>
        <div className="flex shrink-0 items-center gap-3">
          <span className="font-bold tabular-nums text-slate-900">{money(invoice.amountDue)}</span>
          <div className="flex overflow-hidden rounded-md border border-green-600">
            <button
              type="button"
              disabled={exportsDisabled}
              title={nothing ? 'Nothing to invoice this month' : 'Create and open a PDF invoice'}
              onClick={() => void exportInvoicePdf(invoice.clientId, invoice.month)}
              className="bg-green-600 px-2.5 py-1 text-xs font-semibold text-white hover:bg-green-700 disabled:cursor-wait disabled:opacity-50"
            >
              {pdfRunning ? 'PDF...' : 'PDF'}
            </button>
            <button
              type="button"
              disabled={exportsDisabled}
              title={htmlTitle}
              onClick={() => void exportInvoiceHtml(invoice.clientId, invoice.month)}
              className="border-l border-green-600 bg-white px-2.5 py-1 text-xs font-semibold text-green-700 hover:bg-green-50 disabled:cursor-wait disabled:opacity-50"
            >
              {htmlRunning ? 'HTML...' : 'HTML'}
            </button>
          </div>
        </div>
      </div>
      {!collapsed && (
        <div className="flex flex-wrap items-center gap-3 border-t border-slate-100 px-3 py-3">
          <div className="w-full text-xs text-slate-500">
            <span className="font-bold text-slate-700">{invoice.invoiceNumber || fallbackNumber(invoice)}</span>
            <span className="mx-2 text-slate-300">|</span>
            <span>{describeInvoiceAmount(invoice, currencyCode, currencySymbol)}</span>
            {balance > 0 && <span className="ml-2 font-bold text-amber-700">{`Balance ${money(balance)}`}</span>}
          </div>
          <div className="flex items-center gap-2 rounded-md bg-slate-50 px-2 py-1.5">
            <span className="text-xs font-bold text-slate-600">Payment</span>
            <PaymentEditor
              amountPaid={invoice.amountPaid}
              amountDue={invoice.amountDue}
              currencyCode={currencyCode}
              currency={currencySymbol}
              onSave={(amount) => updateInvoicePayment(invoice.clientId, amount, sentDate)}
            />
          </div>
          <div className="flex items-center gap-2 rounded-md bg-slate-50 px-2 py-1.5">
            <span className="text-xs font-bold text-slate-600">Sent</span>
            <SentDatePicker
              value={sentDate}
              onChange={onPick}
              disabled={invoice.locked}
              dateFormat={dateFormat}
              weekStartDay={display.weekStartDay}
            />
            <button
              type="button"
              title={invoice.locked ? 'Allow this invoice to recalculate again' : 'Mark sent and lock invoice amount'}
              onClick={() =>
                void (invoice.locked ? unlockInvoice(invoice.clientId) : markInvoiceSent(invoice.clientId, sentDate))
              }
              className="rounded-md border border-slate-300 bg-white px-2.5 py-1 text-xs font-semibold text-slate-700 hover:bg-slate-100"
            >
              {invoice.locked ? 'Unlock' : 'Mark sent'}
            </button>
          </div>
          <button
            type="button"
            title={paid ? 'Mark unpaid' : 'Mark paid in full'}
            onClick={() => void toggleInvoicePaid(invoice.clientId, !paid, sentDate)}
            className={`rounded-full border px-3 py-1 text-xs font-semibold ${
              paid
                ? 'border-green-300 bg-green-50 text-green-800 hover:bg-green-100'
                : 'border-amber-300 bg-amber-50 text-amber-800 hover:bg-amber-100'
            }`}
          >
            {paid ? 'Mark unpaid' : 'Mark paid'}
          </button>
          {fallback && (
            <button
              type="button"
              title="Assign the next configured invoice number to this invoice"
              onClick={() => void reassignInvoiceNumber(invoice.clientId, invoice.month)}
              className="rounded-md border border-slate-300 bg-white px-2.5 py-1 text-xs font-semibold text-slate-700 hover:bg-slate-100"
            >
              Re-number
            </button>
          )}
        </div>
      )}
    </li>
  );
}

/** The Billing tab: the month's invoices with their totals and a month cursor. */
export function BillingView() {
  const billingReference = useAppStore((s) => s.billingReference);
  const invoices = useAppStore((s) => s.invoices);
  const invoiceMonths = useAppStore((s) => s.invoiceMonths);
  const config = useAppStore((s) => s.config);
  const prevBillingMonth = useAppStore((s) => s.prevBillingMonth);
  const nextBillingMonth = useAppStore((s) => s.nextBillingMonth);
  const homeBillingMonth = useAppStore((s) => s.homeBillingMonth);
  const [pickedSentDates, setPickedSentDates] = useState<Record<string, string>>({});

  const currency = currencyOf(config);
  const display: Display = {
    dateFormat: config?.dateFormat || 'local',
    currencyCode: currency.code,
    currencySymbol: currency.symbol,
    weekStartDay: config?.weekStartDay ?? 1,
    exportFolder: (config?.exportFolder ?? '').trim(),
  };
  const money = (amount: number) => formatMoney(amount, currency.code, currency.symbol);
  const monthLabel = formatMonthLabel(billingReference, display.dateFormat);
  const canGoBack = billingReference > earliestBillingMonth(invoiceMonths);
  const totals = billingTotals(invoices);

  return (
    <section aria-label="Billing" className="flex flex-col gap-4 rounded-xl border border-slate-200 bg-white p-4">
      <div className="grid grid-cols-[1fr_auto_1fr] items-center gap-3">
        <div>
          <h2 className="text-lg font-bold text-slate-900">Invoices</h2>
          <p className="text-xs text-slate-500">{`Totals for ${monthLabel}.`}</p>
        </div>
        <div className="flex items-center gap-1">
          <button
            type="button"
            disabled={!canGoBack}
            title={canGoBack ? 'Previous billing month' : 'No earlier billing months'}
            aria-label="Previous billing month"
            onClick={() => void prevBillingMonth()}
            className="rounded-md border border-slate-200 px-2.5 py-1 text-slate-700 hover:bg-slate-50 disabled:cursor-not-allowed disabled:opacity-40"
          >
            ‹
          </button>
          <button
            type="button"
            title="Current billing month"
            onClick={() => void homeBillingMonth()}
            className="min-w-[110px] rounded-md border border-slate-200 px-3 py-1 text-sm font-bold text-slate-900 hover:bg-slate-50"
          >
            {monthLabel}
          </button>
          <button
            type="button"
            title="Next billing month"
            aria-label="Next billing month"
            onClick={() => void nextBillingMonth()}
            className="rounded-md border border-slate-200 px-2.5 py-1 text-slate-700 hover:bg-slate-50"
          >
            ›
          </button>
        </div>
        <div />
      </div>
      {invoices.length > 0 && (
        <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
          <SummaryTile label="Clients" value={String(totals.clientCount)} />
          <SummaryTile label="Billed" value={money(totals.amountDue)} />
          <SummaryTile label="Paid" value={money(totals.amountPaid)} />
          <SummaryTile label="Outstanding" value={money(totals.balance)} tone={totals.balance > 0 ? 'amber' : 'green'} />
        </div>
      )}
      {invoices.length === 0 ? (
        <div className="rounded-lg border border-dashed border-slate-300 px-4 py-8 text-center">
          <p className="text-sm text-slate-700">{`No invoices for ${monthLabel} yet.`}</p>
          <p className="mt-1 text-xs text-slate-500">Tracked hours for that billing month will appear here.</p>
        </div>
      ) : (
        <ul className="flex flex-col gap-2">
          {invoices.map((invoice) => {
            const key = `${invoice.clientId}-${invoice.month}`;
            return (
              <InvoiceRow
                key={key}
                invoice={invoice}
                display={display}
                pickedDate={pickedSentDates[key]}
                onPick={(date) => setPickedSentDates((current) => ({ ...current, [key]: date }))}
              />
            );
          })}
        </ul>
      )}
    </section>
  );
}
