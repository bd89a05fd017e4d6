/** The Billing tab's area: the month's invoices. */
export function BillingView() {
  return <section aria-label="Billing" className="flex flex-col gap-4" />;
}
