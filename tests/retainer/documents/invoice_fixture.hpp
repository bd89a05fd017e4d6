#pragma once
// An hourly invoice's export view with `lines` work lines in March 2024 (several projects, some
// with notes), tax and payment instructions: the whole-document tests and the PDF benchmark.
#include <chrono>
#include <string>

#include "core/dates.hpp"
#include "retainer/documents/export_view.hpp"

namespace vellamorth::test {

inline retainer::InvoiceExportView hourly_invoice_view(int lines) {
  retainer::InvoiceExportView v;
  v.config.currency_symbol = "€";
  v.config.currency_code = "EUR";
  v.config.tax_label = "VAT";
  v.config.tax_rate = 10;
  v.invoice.billingModel = "hourly";
  v.invoice.hourlyRate = 82.3;
  v.invoice.amountPaid = 100;
  v.month_label = "March 2024";
  v.invoice_number = "INV-001";
  v.billing_model = "hourly";
  v.terms = "Net 30";
  v.sender_name = "Sam Consulting";
  v.sender_address_html = "Road 2<br />Town";
  v.bill_to_name = "Acme Corp.";
  v.bill_to_address_html = "1 Main St<br />Springfield";
  v.payment_instructions_html = "IBAN DE00 1234";
  double hours = 0;
  for (int i = 0; i < lines; ++i) {
    const double h = 1 + (i % 4) * 0.5;
    v.work_lines.push_back({*core::parse_date("2024-03-01") + std::chrono::days{i % 31}, "Project " + std::to_string(i),
                            i % 3 ? "" : "Notes " + std::to_string(i), h});
    hours += h;
  }
  v.invoice.usedHours = hours;
  v.subtotal = hours * v.invoice.hourlyRate;
  v.tax_amount = v.subtotal / 10;
  v.total = v.subtotal + v.tax_amount;
  v.balance_due = v.total - 100;
  return v;
}

}  // namespace vellamorth::test
