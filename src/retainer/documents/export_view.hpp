#pragma once
// Everything one invoice document prints, gathered once from the invoice record, the client, the
// settings and the week rows, with every fallback applied. The HTML and PDF documents and the
// exports all take this view.
#include <string>
#include <string_view>
#include <vector>

#include "core/dates.hpp"
#include "retainer/config.hpp"
#include "retainer/documents/documents.hpp"
#include "retainer/documents/library.hpp"
#include "retainer/hours.hpp"
#include "retainer/records.hpp"

namespace vellamorth::retainer {

// One day of the month on which the invoiced client has hours.
struct InvoiceWorkLine {
  core::Date date;
  std::string project;  // as stored
  std::string notes;    // as stored
  double hours = 0;     // parse_hours of the day cell
};

struct InvoiceExportView {
  Config config;                            // the settings as loaded for this view
  InvoiceRecord invoice;                    // a copy of the record
  std::string month_label;                  // "March 2024"
  std::string invoice_number;               // the record's, trimmed, or "202403-acme-corp"
  std::string billing_model;                // normalised
  std::vector<InvoiceWorkLine> work_lines;  // by date; one date's lines in the order found
  std::string terms;                        // or kDefaultInvoiceTerms
  std::string sender_name;                  // or "Vellamorth"
  std::string sender_address_html;
  std::string bill_to_name;  // the billing contact, or the record's client name as stored
  std::string bill_to_address_html;
  std::string invoice_to;
  std::string purchase_order;
  std::string payment_instructions_html;
  double subtotal = 0;
  double tax_amount = 0;
  double total = 0;
  double balance_due = 0;
};

// The text as a file-name part: ASCII letters, digits, "-" and "_" stay, every other character
// becomes one "-"; leading and trailing "-" are dropped and the rest lower-cased
// ("Müller & Söhne" gives "m-ller---s-hne").
std::string safe_filename(std::string_view text);

// "March 2024": the English month name and the year of a date.
std::string month_label(core::Date date);

}  // namespace vellamorth::retainer
