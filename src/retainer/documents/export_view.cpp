/*
 * Gathers the values an invoice document prints and settles the fallbacks between record, client
 * and settings. invoice_export_view looks up the invoice and the client, loads the settings, finds
 * the month's bounds and then fills the view from them; the helpers above it collect the worked
 * days and work out the subtotal. Any lookup that fails ends the call with an error, so a returned
 * view is filled throughout. The file-name and month-label functions serve the view and are open
 * to other callers too.
 */
#include "retainer/documents/export_view.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/text.hpp"
#include "retainer/data_store.hpp"
#include "retainer/documents/money.hpp"
#include "retainer/hours.hpp"

namespace vellamorth::retainer {

namespace {

constexpr std::string_view kInvoiceNotFound = "Invoice not found";
constexpr std::string_view kClientNotFound = "Client not found";
constexpr std::string_view kInvalidInvoiceMonth = "Invalid invoice month";

constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};

// NaN fails the comparison as well and becomes 0.
double positive_or_zero(double x) { return x > 0 ? x : 0; }

// The fallback is returned as given, without trimming.
std::string trimmed_or(std::string_view text, std::string_view fallback) {
  std::string t = core::trim(text);
  return t.empty() ? std::string(fallback) : t;
}

// The year as "%Y" writes it: the date's text without its "-MM-DD".
std::string year_text(core::Date date) {
  std::string text = core::format_date(date);
  text.resize(text.size() - 6);
  return text;
}

// Expects the normalised model; anything but the two retainer models is charged as hours. With a
// fee of 1000, a rate of 100 and 2.5 overage hours, the plus-overage model gives 1250. Hours come
// from the record, not from the work lines, and a negative figure counts as 0.
double view_subtotal(const std::string& model, const InvoiceRecord& r) {
  if (model == kRetainerFlat) return positive_or_zero(r.retainerFee);
  if (model == kRetainerPlusOverage) {
    return positive_or_zero(r.retainerFee) + positive_or_zero(r.hourlyRate) * positive_or_zero(r.overageHours);
  }
  return positive_or_zero(r.hourlyRate) * positive_or_zero(r.usedHours);
}

std::vector<InvoiceWorkLine> work_lines(const WeekMap& weeks, std::string_view client_id, const MonthBounds& month) {
  std::vector<InvoiceWorkLine> lines;
  for (const auto& [key, rows] : weeks) {
    auto start = core::parse_date(key);
    if (!start) continue;
    // A week that starts more than six days before the month or after it has no day in it.
    if (*start > month.last || *start + std::chrono::days{6} < month.first) continue;
    for (const auto& row : rows) {
      if (row.clientId != client_id) continue;
      for (std::size_t i = 0; i < row.days.size(); ++i) {
        auto day = core::add_days(*start, static_cast<std::int64_t>(i));
        if (!day || *day < month.first || *day > month.last) continue;
        const double hours = parse_hours(row.days[i]);
        if (hours <= 0) continue;
        lines.push_back(InvoiceWorkLine{*day, row.project, row.notes, hours});
      }
    }
  }
  // The lines arrive week by week and row by row; the stable sort orders them by date without
  // reordering lines of the same day.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const InvoiceWorkLine& a, const InvoiceWorkLine& b) { return a.date < b.date; });
  return lines;
}

}  // namespace

std::string safe_filename(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      ++i;
      continue;
    }
    out += '-';
    // One "-" per character: skip the rest of a multi-byte sequence.
    std::size_t len = 1;
    // The lead byte tells the length of a UTF-8 sequence: 0xC3, which starts "ü", gives 2. The
    // loop below stops early at a byte that is no continuation byte, so a cut-off sequence does
    // not swallow the character after it.
    if (c >= 0xC0) len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    std::size_t j = i + 1;
    while (j < text.size() && j < i + len && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
    i = j;
  }
  const std::size_t first = out.find_first_not_of('-');
  // Text made up of replaced characters and dashes alone, or no text, gives an empty name.
  if (first == std::string::npos) return {};
  const std::size_t last = out.find_last_not_of('-');
  return out.substr(first, last - first + 1);
}

std::string month_label(core::Date date) {
  const std::chrono::year_month_day ymd{date};
  return fmt::format("{} {}", kMonthNames[static_cast<unsigned>(ymd.month()) - 1], year_text(date));
}

Result<InvoiceExportView> invoice_export_view(const DataStore& store, std::string_view client_id,
                                              std::string_view month) {
  const StoreData& data = store.data;
  const InvoiceRecord* record = nullptr;
  // The first record that matches both client and month is taken; the month is compared as stored
  // text, before it is parsed.
  for (const auto& r : data.invoices) {
    if (r.clientId == client_id && r.month == month) {
      record = &r;
      break;
    }
  }
  if (record == nullptr) return make_error(std::string(kInvoiceNotFound));
  const Client* client = nullptr;
  for (const auto& c : data.clients) {
    if (c.id == client_id) {
      client = &c;
      break;
    }
  }
  if (client == nullptr) return make_error(std::string(kClientNotFound));

  InvoiceExportView v;
  v.config = Config::load();
  auto bounds = month_bounds(month);
  // A month given as "2024-03" is tried again as "2024-03-01"; text that fails both ways is an
  // error.
  if (!bounds) bounds = month_bounds(fmt::format("{}-01", core::trim(month)));
  if (!bounds) return make_error(std::string(kInvalidInvoiceMonth));

  v.invoice = *record;
  v.month_label = month_label(bounds->first);
  v.invoice_number = core::trim(record->invoiceNumber);
  if (v.invoice_number.empty()) {
    const std::string first = core::format_date(bounds->first);  // YYYY-MM-DD
    // From "2024-03-01" the two characters at position 5 give "03", so the number reads "202403-"
    // followed by the client's name in file-name form.
    v.invoice_number = fmt::format("{}{}-{}", year_text(bounds->first), first.substr(first.size() - 5, 2),
                                   safe_filename(client->name));
  }
  v.billing_model = normalize_billing_model(record->billingModel);
  v.work_lines = work_lines(data.weeks, client_id, *bounds);
  v.terms = trimmed_or(v.config.invoice_terms, kDefaultInvoiceTerms);
  v.sender_name = trimmed_or(v.config.consultant_name, "Vellamorth");
  v.sender_address_html = html_multiline(v.config.consultant_address);
  v.bill_to_name = trimmed_or(client->billingContact, record->clientName);
  v.bill_to_address_html = html_multiline(client->billingAddress);
  v.invoice_to = core::trim(client->invoiceTo);
  v.purchase_order = core::trim(client->purchaseOrder);
  v.payment_instructions_html = html_multiline(v.config.payment_instructions);
  v.subtotal = view_subtotal(v.billing_model, *record);
  // The rate is a percentage, clamped before use: 8 on a subtotal of 1250 gives 100, and a total
  // of 1350.
  v.tax_amount = (clamp_tax_rate(v.config.tax_rate) * v.subtotal) / 100;
  v.total = v.subtotal + v.tax_amount;
  // Taken from the record's own amounts, not from the total above; an overpaid invoice shows 0.
  v.balance_due = positive_or_zero(record->amountDue - record->amountPaid);
  return v;
}

}  // namespace vellamorth::retainer
