/*
 * Renders an invoice view as a single HTML page by filling text templates. render_invoice_html
 * loads the logo first, lets Writer build the table rows and amounts, wraps the optional parts in
 * small fragments, and then fills the page template in one call. Templates mark their gaps with
 * "{}" and are matched to values purely by position, so template and value list must change
 * together. Values go in as they are: plain text has to be escaped before it reaches a template,
 * while ready-made HTML must not be escaped again.
 */
#include "retainer/documents/invoice_html.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base64.hpp"
#include "core/fs.hpp"
#include "core/text.hpp"
#include "retainer/documents/money.hpp"

namespace vellamorth::retainer {

namespace {

// The document; each "{}" is filled in turn (an empty fill leaves its line's indentation).
constexpr std::string_view kDocument = R"html(<!doctype html>
<html>
<head>
  <meta charset="utf-8" />
  <title>Invoice {}</title>
  <style>
    body { font-family: Arial, sans-serif; margin: 48px; color: #111827; }
    .top { display: flex; justify-content: space-between; gap: 32px; align-items: flex-start; }
    .party-block { min-width: 280px; line-height: 1.38; }
    .sender-block { padding-bottom: 16px; margin-bottom: 18px; border-bottom: 1px solid #d1d5db; }
    .recipient-block { padding-top: 0; }
    .section-label { display: block; margin-bottom: 8px; color: #6b7280; font-size: 11px; font-weight: 700; text-transform: uppercase; }
    .logo { max-width: 180px; max-height: 90px; object-fit: contain; margin-bottom: 18px; }
    h1 { font-size: 32px; margin: 0 0 8px; }
    .muted { color: #6b7280; }
    .small { font-size: 12px; margin-top: 4px; line-height: 1.35; }
    .box { border: 1px solid #e5e7eb; border-radius: 8px; padding: 18px; margin-top: 28px; }
    table { width: 100%; border-collapse: collapse; margin-top: 18px; }
    th, td { border-bottom: 1px solid #e5e7eb; padding: 12px; text-align: left; }
    th { background: #f9fafb; font-size: 12px; text-transform: uppercase; color: #6b7280; }
    .num { text-align: right; font-variant-numeric: tabular-nums; }
    .total { font-size: 20px; font-weight: 700; }
    .payment { margin-top: 8px; line-height: 1.45; white-space: normal; }
    .print-hint { margin-top: 24px; color: #6b7280; font-size: 12px; text-align: center; }
     @media print { .print-hint { display: none; } }
  </style>
  {}
</head>
<body>
  <div class="top">
    <div>
      {}
      <h1>Invoice</h1>
      <div class="muted">Invoice #{}</div>
      <div class="muted">Month: {}</div>
    </div>
    <div class="party-block">
      <div class="sender-block">
        <strong>{}</strong><br />
        <span class="muted">{}</span>
      </div>
      <div class="recipient-block">
        <span class="section-label">Prepared for</span>
        <strong>{}</strong>
        {}
        {}
        {}
      </div>
    </div>
  </div>

  <div class="box">
    <table>
      <thead>
        <tr>
          <th>Description</th>
          <th class="num">Hours</th>
          <th class="num">Rate</th>
          <th class="num">Amount</th>
        </tr>
      </thead>
      <tbody>
        {}
      </tbody>
    </table>
    <table>
      <tbody>
        <tr><td>Subtotal</td><td class="num">{}</td></tr>
        {}
        <tr><td>Total</td><td class="num">{}</td></tr>
        <tr><td>Payment terms</td><td class="num">{}</td></tr>
        <tr><td>Amount paid</td><td class="num">{}</td></tr>
        <tr><td class="total">Balance due</td><td class="num total">{}</td></tr>
      </tbody>
    </table>
  </div>

  {}
  <p class="print-hint">{}</p>
</body>
</html>
)html";

// Printing waits for the load event plus 350 ms, so the page is loaded before the dialog opens.
constexpr std::string_view kPrintScript =
    "<script>window.addEventListener('load', () => window.setTimeout(() => window.print(), 350));</script>";
constexpr std::string_view kPrintHint = "Use the print dialog to save this invoice as PDF.";
// Already HTML, with "&gt;" written out, because the hint goes into the page without escaping.
constexpr std::string_view kSaveHint = "To save as PDF: File &gt; Print &gt; Save as PDF.";

// Appends `text` with each "{}" replaced by the next of `fills`.
void fill(std::string& out, std::string_view text, std::initializer_list<std::string_view> fills) {
  auto next = fills.begin();
  for (;;) {
    const std::size_t at = text.find("{}");
    if (at == std::string_view::npos || next == fills.end()) break;
    out.append(text.substr(0, at));
    out.append(*next++);
    text.remove_prefix(at + 2);
  }
  out.append(text);
}

double positive_or_zero(double x) { return x > 0 ? x : 0; }

// Builds the parts of the page that depend on the billing model or carry amounts. It keeps a
// reference to the view, which must outlive it, and works out the money prefix once for use with
// each amount.
class Writer {
 public:
  explicit Writer(const InvoiceExportView& view) : view_(view), prefix_(invoice_money_prefix(view.config)) {}

  // money(x): the amount as format_invoice_money writes it, escaped.
  std::string money(double amount) const {
    std::string plain = prefix_;
    plain += format_grouped_decimal(amount);
    return html_escape(plain);
  }

  // The table body takes one of three forms. Retainer models give a fee row, an overage row where
  // it applies, and breakdowns of the worked hours; other models give one row per work line, or a
  // single summary row when there are no work lines. The result is finished HTML.
  std::string rows() const {
    const auto& r = view_.invoice;
    const auto& lines = view_.work_lines;
    std::string out;
    // Puts a line feed between rows but not before the first, judging by whether anything has been
    // written yet.
    auto row = [&](auto&& add) {
      if (!out.empty()) out += '\n';
      add(out);
    };
    if (view_.billing_model == kRetainerFlat || view_.billing_model == kRetainerPlusOverage) {
      row([&](std::string& o) { fee_row(o); });
      const double overage = positive_or_zero(r.overageHours);
      // The overage row appears for the plus-overage model alone, and not for zero or negative
      // hours. For 2.5 hours at 100 it shows 2.50 and an amount of 250.
      if (view_.billing_model == kRetainerPlusOverage && overage > 0) {
        row([&](std::string& o) {
          fill(o, kOverageRow, {format_fixed(overage, 2), money(r.hourlyRate), money(r.hourlyRate * overage)});
        });
      }
      // The breakdowns explain hours and add no charge. Both retainer models list projects; the
      // day-by-day list is added for the plus-overage model.
      if (!lines.empty()) {
        row([&](std::string& o) { project_breakdown(o); });
        if (view_.billing_model == kRetainerPlusOverage) row([&](std::string& o) { daily_breakdown(o); });
      }
    } else if (!lines.empty()) {
      // The rate is the same on each line, so it is formatted once before the loop.
      const std::string rate = money(r.hourlyRate);
      for (const auto& line : lines) {
        row([&](std::string& o) {
          fill(o, kLineRow,
               {core::format_date(line.date), project_cell(line), format_fixed(line.hours, 2), rate,
                money(r.hourlyRate * line.hours)});
        });
      }
    } else {
      // Without work lines the hours come from the record, shown with one decimal instead of the
      // two used for single days.
      row([&](std::string& o) {
        fill(o, kSummaryRow,
             {html_escape(view_.month_label), format_fixed(r.usedHours, 1), money(r.hourlyRate),
              money(r.usedHours * r.hourlyRate)});
      });
    }
    return out;
  }

  std::string tax_row() const {
    // Written as a negated comparison so that NaN, like zero and negative amounts, leaves the row
    // out.
    if (!(view_.tax_amount > 0)) return {};
    std::string label = core::trim(view_.config.tax_label);
    if (label.empty()) label = "Tax";
    std::string out;
    // Shows the rate after clamping, which is the rate the view used for the amount.
    fill(out, kTaxRow,
         {html_escape(label), format_fixed(clamp_tax_rate(view_.config.tax_rate), 2), money(view_.tax_amount)});
    return out;
  }

 private:
  // The marks are, in order: month, used hours, included hours, the hours column and the fee.
  static constexpr std::string_view kFeeRow = R"html(<tr>
          <td>Monthly retainer fee for {}<div class="muted small">{}h used of {}h included</div></td>
          <td class="num">{}</td>
          <td class="num">Flat</td>
          <td class="num">{}</td>
        </tr>)html";
  static constexpr std::string_view kOverageRow = R"html(<tr>
          <td>Overage hours</td>
          <td class="num">{}</td>
          <td class="num">{}</td>
          <td class="num">{}</td>
        </tr>)html";
  static constexpr std::string_view kLineRow = R"html(<tr>
          <td><strong>{}</strong><br />{}</td>
          <td class="num">{}</td>
          <td class="num">{}</td>
          <td class="num">{}</td>
        </tr>)html";
  static constexpr std::string_view kSummaryRow = R"html(<tr>
          <td>Consulting services for {}</td>
          <td class="num">{}</td>
          <td class="num">{}</td>
          <td class="num">{}</td>
        </tr>)html";
  // Spans the four columns of the invoice table, so the cell must widen if a column is added
  // there. The details element starts open, so its contents show, and print, without a click.
  static constexpr std::string_view kProjectBreakdown = R"html(<tr>
          <td colspan="4">
            <details class="daily-breakdown" open>
              <summary>Project breakdown for {}</summary>
              <table class="nested">
                <thead>
                  <tr>
                    <th>Project</th>
                    <th class="num">Hours</th>
                  </tr>
                </thead>
                <tbody>
                  {}
                  <tr>
                    <td><strong>Total used</strong></td>
                    <td class="num"><strong>{}</strong></td>
                  </tr>
                </tbody>
              </table>
            </details>
          </td>
        </tr>)html";
  static constexpr std::string_view kProjectRow = R"html(<tr>
          <td>{}</td>
          <td class="num">{}</td>
        </tr>)html";
  // Unlike the project breakdown this one starts folded, as its details element has no open
  // attribute.
  static constexpr std::string_view kDailyBreakdown = R"html(<tr>
          <td colspan="4">
            <details class="daily-breakdown">
              <summary>Daily breakdown for {} (hours detail, included in the retainer fee above)</summary>
              <table class="nested">
                <thead>
                  <tr>
                    <th>Date / project</th>
                    <th class="num">Hours</th>
                  </tr>
                </thead>
                <tbody>
                  {}
                </tbody>
              </table>
            </details>
          </td>
        </tr>)html";
  static constexpr std::string_view kDayRow = R"html(<tr>
          <td><strong>{}</strong><br />{}</td>
          <td class="num">{}</td>
        </tr>)html";
  static constexpr std::string_view kTaxRow = R"html(<tr><td>{} ({}%)</td><td class="num">{}</td></tr>)html";

  // Returns HTML with project and notes already escaped, so callers insert it unchanged. Notes of
  // nothing but white space get no element.
  static std::string project_cell(const InvoiceWorkLine& line) {
    std::string out = html_escape(line.project);
    if (!core::is_blank(line.notes)) {
      out += R"(<div class="muted small">)";
      append_html_escaped(out, line.notes);
      out += "</div>";
    }
    return out;
  }

  void fee_row(std::string& out) const {
    const auto& r = view_.invoice;
    // The included hours appear twice: with one decimal in the description and with two in the
    // hours column.
    fill(out, kFeeRow,
         {html_escape(view_.month_label), format_fixed(r.usedHours, 1), format_fixed(r.includedHours, 1),
          format_fixed(r.includedHours, 2), money(r.retainerFee)});
  }

  // Adds up the hours per project, sorts the projects by name without regard to case and ends with
  // a total row.
  void project_breakdown(std::string& out) const {
    struct Sum {
      std::string project;
      std::string key;
      double hours = 0;
    };
    std::vector<Sum> sums;
    for (const auto& line : view_.work_lines) {
      // Names are compared exactly as stored, so "Web" and "web" stay separate rows. Their
      // lower-cased keys are equal, which puts them next to each other in the order first met.
      auto it = std::find_if(sums.begin(), sums.end(), [&](const Sum& s) { return s.project == line.project; });
      if (it == sums.end()) {
        // A new project starts at 0 because the hours are added below for new and known projects
        // alike.
        sums.push_back(Sum{line.project, core::to_lower(line.project), 0});
        it = sums.end() - 1;
      }
      it->hours += line.hours;
    }
    std::stable_sort(sums.begin(), sums.end(), [](const Sum& a, const Sum& b) { return a.key < b.key; });
    std::string rows;
    double total = 0;
    for (const auto& s : sums) {
      if (!rows.empty()) rows += '\n';
      fill(rows, kProjectRow, {html_escape(s.project), format_fixed(s.hours, 2)});
      // Sums the unrounded hours: three projects of 0.333 hours print as 0.33 each, with a total
      // of 1.00.
      total += s.hours;
    }
    fill(out, kProjectBreakdown, {html_escape(view_.month_label), rows, format_fixed(total, 2)});
  }

  // Lists the work lines in the view's order, which is by date, without merging several lines of
  // one day.
  void daily_breakdown(std::string& out) const {
    std::string rows;
    for (const auto& line : view_.work_lines) {
      if (!rows.empty()) rows += '\n';
      fill(rows, kDayRow, {core::format_date(line.date), project_cell(line), format_fixed(line.hours, 2)});
    }
    fill(out, kDailyBreakdown, {html_escape(view_.month_label), rows});
  }

  const InvoiceExportView& view_;
  std::string prefix_;
};

// The logo element, empty without a logo; an error when the file is there but cannot be read.
Result<std::string> logo_element(const Config& config) {
  const std::string path = core::trim(config.consultant_invoice_logo_path);
  if (path.empty()) return std::string();
  std::error_code ec;
  // Nothing there (or nothing that can be examined): no logo, and no error.
  (void)std::filesystem::status(path, ec);
  if (ec) return std::string();
  // From here a failed read is passed on and stops the whole rendering, unlike the cases above,
  // which just leave the logo out.
  auto bytes = core::read_file(path);
  if (!bytes) return make_error(bytes.error());
  // The image is embedded in the page itself, so the saved document needs no second file.
  std::string url = "data:image/png;base64,";
  core::append_base64(url, *bytes);
  std::string out;
  fill(out, R"(<img src="{}" alt="Logo" class="logo" />)", {html_escape(url)});
  return out;
}

// Used for optional parts whose markup should vanish together with their value. The value must
// already be HTML.
std::string fragment(std::string_view text, std::string_view value) {
  std::string out;
  fill(out, text, {value});
  return out;
}

}  // namespace

Result<std::string> render_invoice_html(const InvoiceExportView& view, bool auto_print) {
  // Comes first so that an unreadable logo ends the call before any other work is done.
  auto logo = logo_element(view.config);
  if (!logo) return make_error(logo.error());
  const Writer w(view);
  const std::string number = html_escape(view.invoice_number);
  // The view holds this address as HTML, so it is inserted without escaping; escaping it would
  // show its line breaks as text. The leading break belongs to the fragment, so no blank line
  // remains when there is no address.
  const std::string address =
      view.bill_to_address_html.empty() ? std::string() : fragment("<br />{}", view.bill_to_address_html);
  // Plain text in the view, as is the purchase order below, so both are escaped here.
  const std::string invoice_to = core::is_blank(view.invoice_to)
                                     ? std::string()
                                     : fragment(R"(<br /><span class="muted">{}</span>)", html_escape(view.invoice_to));
  const std::string reference =
      core::is_blank(view.purchase_order)
          ? std::string()
          : fragment(R"(<div class="muted">PO / reference: {}</div>)", html_escape(view.purchase_order));
  const std::string payment = view.payment_instructions_html.empty() ? std::string()
                                                                     : fragment(R"(<div class="box">
    <strong>Payment instructions</strong>
    <div class="muted payment">{}</div>
  </div>)",
                                                                                view.payment_instructions_html);
  const std::string rows = w.rows();
  std::string out;
  // The extra 1024 bytes allow for the short values. The figure affects allocation alone; longer
  // text simply makes the string grow.
  out.reserve(kDocument.size() + rows.size() + logo->size() + 1024);
  // The twenty values follow the marks of the page template from top to bottom, the invoice number
  // twice: in the title and under the heading. The temporary strings made in the list live until
  // the call ends, which is as long as fill needs their views.
  fill(out, kDocument,
       {number,
        auto_print ? kPrintScript : std::string_view(),
        *logo,
        number,
        html_escape(view.month_label),
        html_escape(view.sender_name),
        view.sender_address_html,
        html_escape(view.bill_to_name),
        address,
        invoice_to,
        reference,
        rows,
        w.money(view.subtotal),
        w.tax_row(),
        w.money(view.total),
        html_escape(view.terms),
        w.money(view.invoice.amountPaid),
        w.money(view.balance_due),
        payment,
        auto_print ? kPrintHint : kSaveHint});
  return out;
}

}  // namespace vellamorth::retainer
