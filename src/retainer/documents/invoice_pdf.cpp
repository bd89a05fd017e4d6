/*
 * Lays out an invoice view on PDF pages and hands them to the PDF writer. render_invoice_pdf
 * registers the amount font and the logo with the writer, runs Layout over the view and builds the
 * file from the finished pages. Layout works from top to bottom: each step draws at a running
 * height, returns the height for the next one, and starts a new page when its content would not
 * fit. Drawing operations collect in the current page until pdf_finish_page moves it to the list.
 * Heights are measured upwards, so moving down the page means subtracting.
 */
#include "retainer/documents/invoice_pdf.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/fs.hpp"
#include "core/text.hpp"
#include "resources/amount_font.hpp"
#include "retainer/documents/money.hpp"
#include "retainer/documents/pdf_text.hpp"

namespace vellamorth::retainer {
namespace {

using PdfStandardFont::helvetica;
using PdfStandardFont::helvetica_bold;

constexpr std::array<std::string_view, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Columns and limits of the page, in mm.
constexpr double kLeft = 16;
constexpr double kRightColumn = 122;
constexpr double kHoursX = 116;
constexpr double kRateX = 138;
constexpr double kAmountX = 170;
constexpr double kTotalsLabelX = 124;
constexpr double kPageTop = 276;
// Table rows and totals must stay above this height; payment instructions may run lower, down to
// kTextBottom.
constexpr double kTableBottom = 34;
constexpr double kTextBottom = 22;
// Used for drawing rows and for measuring them in advance; the two must agree or page breaks fall
// in the wrong place.
constexpr double kLineStep = 4.5;
constexpr double kLogoDpi = 300;

std::string_view short_month(core::Date d) {
  return kShortMonths[static_cast<unsigned>(std::chrono::year_month_day(d).month()) - 1];
}

unsigned day_of_month(core::Date d) { return static_cast<unsigned>(std::chrono::year_month_day(d).day()); }

// The order matters: font and position are set inside the text object and before the text is
// shown. The text is taken as it comes, so callers adapt it to the font first.
void append_text_ops(PdfPage& ops, PdfFont font, std::string text, float size, double x, double y) {
  ops.emplace_back(pdf_op::BeginText{});
  ops.emplace_back(pdf_op::SetFont{font, size});
  ops.emplace_back(pdf_op::MoveText{x, y});
  ops.emplace_back(pdf_op::ShowText{std::move(text)});
  ops.emplace_back(pdf_op::EndText{});
}

void table_head(PdfPage& ops, double h) {
  pdf_text(ops, helvetica_bold, "Description", 8, kLeft, h);
  pdf_text(ops, helvetica_bold, "Hours", 8, kHoursX, h);
  pdf_text(ops, helvetica_bold, "Rate", 8, kRateX, h);
  pdf_text(ops, helvetica_bold, "Amount", 8, kAmountX, h);
}

// The view as it is laid out: the running page, the pages done, and the money form.
class Layout {
 public:
  Layout(const InvoiceExportView& view, const InvoicePdfAssets& assets) : view_(view), assets_(assets) {}

  // Runs the steps in page order and may be called once per Layout, since it moves the finished
  // pages out.
  std::vector<PdfPage> run() {
    // Heading and parties fill separate columns from the top of the page, so the table has to wait
    // for both heights.
    const double y0 = heading();
    const double y = parties();
    double row_y = table_start(y0, y);
    for (const PdfInvoiceRow& row : rows()) row_y = draw_row(row, row_y);
    row_y = totals(row_y);
    payment_instructions(row_y);
    // The last page is still open at this point and would be lost without this call.
    pdf_finish_page(pages_, ops_);
    return std::move(pages_);
  }

 private:
  std::string money(double amount) const {
    // The formatter is told whether the amount font is present, so that the text suits the font
    // money_text will draw it with.
    return format_invoice_money_pdf(view_.config, assets_.amount_font.has_value(), amount);
  }
  void money_text(const std::string& text, float size, double x, double y) {
    pdf_money_text(ops_, assets_.amount_font, text, size, x, y);
  }

  // The logo and the heading; gives the heading's base line.
  double heading() {
    double y0 = kPageTop;
    // A logo with a zero side is skipped, which also keeps the divisions below from dividing by
    // zero.
    if (const auto& logo = assets_.logo; logo && logo->width > 0 && logo->height > 0) {
      const double wmm = logo->width * 25.4 / kLogoDpi;
      const double hmm = logo->height * 25.4 / kLogoDpi;
      // Shrinks the logo to fit 45 by 22 mm, keeps its proportions and never enlarges it. At 300
      // dpi, 600 by 300 pixels are 50.8 by 25.4 mm; the factors 0.886 and 0.866 give 0.866, so it
      // is drawn about 44 by 22 mm.
      const double s = std::min({45 / wmm, 22 / hmm, 1.0});
      ops_.emplace_back(pdf_op::PlaceImage{logo->index, kLeft, 258, s, s, kLogoDpi});
      // The heading moves down to clear the logo, which is placed at height 258.
      y0 = 244;
    }
    pdf_text(ops_, helvetica_bold, "Invoice", 26, kLeft, y0);
    pdf_text(ops_, helvetica, fmt::format("Invoice #{}", view_.invoice_number), 10, kLeft, y0 - 10);
    pdf_text(ops_, helvetica, fmt::format("Month: {}", view_.month_label), 10, kLeft, y0 - 16);
    return y0;
  }

  // Sender and recipient in the right column; gives the running height below them.
  double parties() {
    pdf_text(ops_, helvetica_bold, view_.sender_name, 11, kRightColumn, kPageTop);
    double y = 269;
    // The view holds addresses as HTML; here they are turned back into plain lines, each taking 5
    // mm.
    for (const std::string& line : html_to_plain_lines(view_.sender_address_html)) {
      pdf_text(ops_, helvetica, line, 9, kRightColumn, y);
      y -= 5;
    }
    y -= 8;
    pdf_text(ops_, helvetica, "Prepared for", 9, kRightColumn, y);
    y -= 5;
    pdf_text(ops_, helvetica_bold, view_.bill_to_name, 10, kRightColumn, y);
    y -= 5;
    for (const std::string& line : html_to_plain_lines(view_.bill_to_address_html)) {
      pdf_text(ops_, helvetica, line, 9, kRightColumn, y);
      y -= 5;
    }
    if (!core::is_blank(view_.invoice_to)) {
      pdf_text(ops_, helvetica, view_.invoice_to, 9, kRightColumn, y);
      y -= 5;
    }
    if (!core::is_blank(view_.purchase_order)) {
      pdf_text(ops_, helvetica, fmt::format("PO / reference: {}", view_.purchase_order), 9, kRightColumn, y);
    }
    return y;
  }

  // The table head below the lower of the two columns; gives the first row's top.
  double table_start(double y0, double y) {
    // Without a logo, the heading column ends at 276 - 16 = 260. Without address lines, recipient
    // or reference, the parties end at 251, so the rule is drawn at 236, the table head at 227 and
    // the first row at 220.
    const double r = std::min(y0 - 16, y) - 15;
    pdf_line(ops_, r, r);
    const double h = r - 9;
    table_head(ops_, h);
    pdf_line(ops_, h - 2.5, h - 2.5);
    return h - 7;
  }

  // Chooses rows by billing model: a fee row with an optional overage row, one summary row when
  // there are no work lines, or else the work grouped by week. The cells are plain text, so
  // nothing is escaped.
  std::vector<PdfInvoiceRow> rows() const {
    const InvoiceRecord& r = view_.invoice;
    const std::string model = normalize_billing_model(view_.billing_model);
    std::vector<PdfInvoiceRow> out;
    if (model == "retainerFlat" || model == "retainerPlusOverage") {
      out.push_back(
          {fmt::format("Monthly retainer fee for {}", view_.month_label),
           fmt::format("{}h used of {}h included", format_fixed(r.usedHours, 1), format_fixed(r.includedHours, 1)),
           format_fixed(r.includedHours, 2), "Flat", money(r.retainerFee)});
      if (model == "retainerPlusOverage" && r.overageHours > 0) {
        out.push_back({"Overage hours", "", format_fixed(r.overageHours, 2), money(r.hourlyRate),
                       money(r.overageHours * r.hourlyRate)});
      }
    } else if (view_.work_lines.empty()) {
      out.push_back({fmt::format("Consulting services for {}", view_.month_label), "", format_fixed(r.usedHours, 1),
                     money(r.hourlyRate), money(r.hourlyRate * r.usedHours)});
    } else {
      out = grouped_hourly_pdf_rows(view_.work_lines, view_.config, r, assets_.amount_font.has_value());
    }
    return out;
  }

  double draw_row(const PdfInvoiceRow& row, double y) {
    // The whole row is measured before any of it is drawn, so that it moves to the new page in one
    // piece. The new page repeats the table head with the same spacing as the first: the rule 2.5
    // mm and the row 7 mm below it.
    if (y - pdf_invoice_row_height(row) < kTableBottom) {
      pdf_finish_page(pages_, ops_);
      table_head(ops_, kPageTop);
      pdf_line(ops_, 273.5, 273.5);
      y = 269;
    }
    // The limits 44 and 50 must match those in pdf_invoice_row_height, which measured this row.
    const std::vector<std::string> description = wrap_pdf_text(row.description, 44);
    const std::vector<std::string> detail = wrap_pdf_text(row.detail, 50);
    double line_y = y;
    for (std::size_t i = 0; i < description.size(); ++i) {
      pdf_text(ops_, i == 0 ? helvetica_bold : helvetica, description[i], 8.5, kLeft, line_y);
      line_y -= kLineStep;
    }
    for (const std::string& line : detail) {
      pdf_text(ops_, helvetica, line, 7.5, 18, line_y);
      line_y -= kLineStep;
    }
    // Hours, rate and amount stand level with the first line of the description, however many
    // lines follow it.
    pdf_text(ops_, helvetica, row.hours, 8.5, kHoursX, y);
    money_text(row.rate, 8.5, kRateX, y);
    money_text(row.amount, 8.5, kAmountX, y);
    // With one description line and one detail line from height 220, yl is 211, the rule lies at
    // 209 and the next row starts at 204. The 16 mm used equal the measured row height.
    const double yl = y - kLineStep * static_cast<double>(description.size() + detail.size());
    pdf_line(ops_, yl - 2, yl - 2);
    return yl - 7;
  }

  // The payment instructions' lines, each wrapped to 92 characters.
  std::vector<std::string> payment_lines() const {
    std::vector<std::string> out;
    for (const std::string& line : html_to_plain_lines(view_.payment_instructions_html)) {
      for (std::string& part : wrap_pdf_text(line, 92)) out.push_back(std::move(part));
    }
    return out;
  }

  // Keeps the totals together, and with the payment instructions where these fit, by reserving
  // room for both before drawing.
  double totals(double y) {
    const std::size_t n = payment_lines().size();
    const double payment_part = n > 0 ? static_cast<double>(n) * kLineStep + 5 : 0;
    const bool tax = view_.tax_amount > 0;
    // The tax line accounts for the 7 mm between 58 and 65. Two payment lines need 2 * 4.5 + 5 =
    // 14, so with tax the block needs 79 mm and moves to a new page when y is below 113.
    const double need = payment_part + (tax ? 65 : 58);
    if (y - need < kTableBottom) {
      pdf_finish_page(pages_, ops_);
      y = kPageTop;
    }
    y -= 3;
    total_line(helvetica, "Subtotal", view_.subtotal, y);
    y -= 7;
    if (tax) {
      const std::string label = core::trim(view_.config.tax_label);
      // Clamped to 0 to 100 for the label; the amount beside it was worked out in the view.
      const double rate = view_.config.tax_rate < 0 ? 0 : view_.config.tax_rate > 100 ? 100 : view_.config.tax_rate;
      total_line(helvetica, fmt::format("{} ({}%)", label.empty() ? "Tax" : label, format_fixed(rate, 2)),
                 view_.tax_amount, y);
      y -= 7;
    }
    total_line(helvetica_bold, "Total", view_.total, y);
    y -= 7;
    total_line(helvetica, "Amount paid", view_.invoice.amountPaid, y);
    y -= 7;
    total_line(helvetica_bold, "Balance due", view_.balance_due, y);
    y -= 10;
    pdf_text(ops_, helvetica_bold, "Payment terms", 9, kTotalsLabelX, y);
    pdf_text(ops_, helvetica, view_.terms, 9, kAmountX, y);
    return y;
  }

  void total_line(PdfStandardFont font, std::string_view label, double amount, double y) {
    pdf_text(ops_, font, label, 9, kTotalsLabelX, y);
    money_text(money(amount), 9, kAmountX, y);
  }

  void payment_instructions(double y) {
    if (core::is_blank(view_.payment_instructions_html)) return;
    y -= 8;
    if (y - 12 < kTextBottom) {
      pdf_finish_page(pages_, ops_);
      y = kPageTop;
    }
    pdf_text(ops_, helvetica_bold, "Payment instructions", 9, kLeft, y);
    const std::vector<std::string> lines = payment_lines();
    // The HTML may hold markup but yield no lines; the heading then stands alone.
    if (lines.empty()) return;
    y -= 5;
    for (const std::string& line : lines) {
      // Checked for each line, so long instructions can run over several pages. Continued pages
      // start directly with text, without repeating the heading.
      if (y - 8 < kTextBottom) {
        pdf_finish_page(pages_, ops_);
        y = kPageTop;
      }
      pdf_text(ops_, helvetica, line, 8.5, kLeft, y);
      y -= kLineStep;
    }
  }

  // The view and the assets are held by reference and must outlive the Layout.
  const InvoiceExportView& view_;
  const InvoicePdfAssets& assets_;
  std::vector<PdfPage> pages_;
  PdfPage ops_;
};

}  // namespace

void pdf_text(PdfPage& ops, PdfStandardFont font, std::string_view text, float size, double x, double y) {
  append_text_ops(ops, font, pdf_safe_text(text), size, x, y);
}

void pdf_money_text(PdfPage& ops, std::optional<PdfFontHandle> font, std::string_view text, float size, double x,
                    double y) {
  // Without an amount font, amounts take the same path as other text, in Helvetica. With one, the
  // text skips pdf_safe_text and just has its line breaks turned into spaces, which keeps an
  // amount on one line.
  if (!font) {
    pdf_text(ops, helvetica, text, size, x, y);
    return;
  }
  std::string shown(text);
  std::replace_if(
      shown.begin(), shown.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  append_text_ops(ops, *font, std::move(shown), size, x, y);
}

// The two numbers are the heights of the left and right ends; equal values give a level line
// across the page, from 16 to 194 mm. Colour and width are set each time, so a line does not
// depend on what was drawn before it.
void pdf_line(PdfPage& ops, double start, double end) {
  ops.emplace_back(pdf_op::StrokeColor{0.82f, 0.84f, 0.87f});
  ops.emplace_back(pdf_op::LineWidth{0.5f});
  ops.emplace_back(pdf_op::Polyline{{{kLeft, start}, {194, end}}});
}

void pdf_finish_page(std::vector<PdfPage>& pages, PdfPage& ops) {
  pages.push_back(std::move(ops));
  // A moved-from container is valid but has no promised content; clearing it makes sure the next
  // page starts empty.
  ops.clear();
}

// Two lines give 2 * 4.5 + 7 = 16 mm, the 7 covering the gap and the rule below the text.
double pdf_invoice_row_height(const PdfInvoiceRow& row) {
  const std::size_t lines = wrap_pdf_text(row.description, 44).size() + wrap_pdf_text(row.detail, 50).size();
  return static_cast<double>(lines) * kLineStep + 7;
}

// Merges work lines that share week, project and notes into one row. Groups keep the order in
// which they are first met, so lines sorted by date give rows in week order.
std::vector<PdfInvoiceRow> grouped_hourly_pdf_rows(const std::vector<InvoiceWorkLine>& lines, const Config& config,
                                                   const InvoiceRecord& record, bool has_amount_font) {
  struct Group {
    std::string project;
    std::string notes;
    std::vector<core::Date> dates;
    double hours = 0;
    core::Date week_start;
  };
  const unsigned first_day = std::min<unsigned>(config.week_start_day, 6);
  std::vector<Group> groups;
  for (const InvoiceWorkLine& line : lines) {
    // Counts the days back to the start of the week; adding 7 keeps the unsigned subtraction from
    // wrapping. With first_day 1, weekday 3 goes back 2 days and weekday 0 goes back 6. The cap at
    // 6 above keeps first_day within a week.
    const unsigned back = (core::weekday(line.date) + 7 - first_day) % 7;
    const core::Date week_start = line.date - std::chrono::days{back};
    // Project and notes are trimmed before comparison, so stray spaces do not split a group, and
    // lines without a project gather under "General".
    std::string project = core::trim(line.project);
    if (project.empty()) project = "General";
    std::string notes = core::trim(line.notes);
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
      return g.week_start == week_start && g.project == project && g.notes == notes;
    });
    if (it == groups.end()) {
      groups.push_back({std::move(project), std::move(notes), {line.date}, line.hours, week_start});
    } else {
      it->dates.push_back(line.date);
      it->hours += line.hours;
    }
  }
  std::vector<PdfInvoiceRow> rows;
  rows.reserve(groups.size());
  for (Group& g : groups) {
    const std::string dates = compact_pdf_worked_dates(std::move(g.dates));
    // The week's start may lie before the invoiced month, as it is derived from the worked date.
    // The amount multiplies the summed hours before rounding.
    rows.push_back({
        fmt::format("Week of {} {} - {}", day_of_month(g.week_start), short_month(g.week_start), g.project),
        g.notes.empty() ? fmt::format("Worked dates: {}", dates) : fmt::format("Worked dates: {} - {}", dates, g.notes),
        format_fixed(g.hours, 2),
        format_invoice_money_pdf(config, has_amount_font, record.hourlyRate),
        format_invoice_money_pdf(config, has_amount_font, g.hours * record.hourlyRate),
    });
  }
  return rows;
}

// Names the month once when the dates share it, as in "4, 5, 7 Mar", and after each day otherwise,
// as in "29 Feb, 1 Mar". No dates give an empty text.
std::string compact_pdf_worked_dates(std::vector<core::Date> dates) {
  if (dates.empty()) return {};
  // Removing duplicates relies on this sort, since unique drops equal neighbours alone. Duplicates
  // arise when a group has several lines on one day.
  std::sort(dates.begin(), dates.end());
  dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
  const auto month = std::chrono::year_month_day(dates.front()).month();
  const bool one_month = std::all_of(dates.begin(), dates.end(),
                                     [&](core::Date d) { return std::chrono::year_month_day(d).month() == month; });
  std::string out;
  for (std::size_t i = 0; i < dates.size(); ++i) {
    if (i > 0) out += ", ";
    if (one_month) {
      fmt::format_to(std::back_inserter(out), "{}", day_of_month(dates[i]));
    } else {
      fmt::format_to(std::back_inserter(out), "{} {}", day_of_month(dates[i]), short_month(dates[i]));
    }
  }
  if (one_month) fmt::format_to(std::back_inserter(out), " {}", short_month(dates.front()));
  return out;
}

InvoicePdfAssets register_invoice_pdf_assets(const InvoiceExportView& view, PdfWriter& writer,
                                             std::span<const std::uint8_t> amount_font) {
  InvoicePdfAssets assets;
  assets.amount_font = writer.add_truetype_font(amount_font);
  const std::string logo_path = core::trim(view.config.consultant_invoice_logo_path);
  if (!logo_path.empty()) {
    // A logo that cannot be read leaves the PDF without one, whereas the HTML rendering reports an
    // error.
    if (const auto bytes = core::read_file(logo_path)) {
      assets.logo = writer.add_image(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    }
  }
  return assets;
}

std::vector<PdfPage> layout_invoice_pdf(const InvoiceExportView& view, const InvoicePdfAssets& assets) {
  return Layout(view, assets).run();
}

std::string render_invoice_pdf(const InvoiceExportView& view, std::span<const std::uint8_t> amount_font) {
  PdfWriter writer(fmt::format("Invoice {}", view.invoice_number));
  // Registration has to come before layout, which needs the font and logo handles, and must use
  // the same writer that builds the file.
  const InvoicePdfAssets assets = register_invoice_pdf_assets(view, writer, amount_font);
  return writer.build(layout_invoice_pdf(view, assets));
}

std::string render_invoice_pdf(const InvoiceExportView& view) {
  return render_invoice_pdf(view, resources::amount_font_ttf());
}

}  // namespace vellamorth::retainer
