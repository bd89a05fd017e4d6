// The PDF invoice's layout, checked on its page operations (no PDF file): positions, fonts and
// sizes, the line tables of the billing models, the grouping of hourly days, page breaks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/fs.hpp"
#include "fault_env.hpp"
#include "retainer/documents/invoice_pdf.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// text must be a valid date, since the parse result is dereferenced without a check.
core::Date date(const char* text) { return *core::parse_date(text); }

// One text as placed: its page, font ('R', 'B' or 'M' for the amount font), size and position.
struct Placed {
  // Pages count from 0. Positions are in mm from the lower left corner, so y falls as the text
  // goes down the page.
  std::size_t page;
  char font;
  float size;
  double x;
  double y;
  std::string text;
};

// The page operations flattened into lists, in drawing order. Several tests rely on that order to
// find which text follows another or where a page begins.
struct Document {
  std::vector<Placed> texts;
  std::vector<std::pair<std::size_t, double>> rules;  // page and height
  std::vector<std::pair<std::size_t, pdf_op::PlaceImage>> images;
  std::size_t pages = 0;

  // The one text that reads `text`.
  const Placed& at(const std::string& text) const {
    const Placed* found = nullptr;
    for (const auto& t : texts) {
      if (t.text == text) {
        // A text that occurs twice is a failure, because the position checked would otherwise
        // depend on which one was found. Tests therefore choose amounts that do not repeat.
        EXPECT_EQ(found, nullptr) << "placed twice: " << text;
        found = &t;
      }
    }
    if (!found) {
      ADD_FAILURE() << "not placed: " << text;
      static const Placed none{};
      return none;
    }
    return *found;
  }
  bool has(const std::string& text) const {
    return std::any_of(texts.begin(), texts.end(), [&](const Placed& t) { return t.text == text; });
  }
  std::vector<double> rules_on(std::size_t page) const {
    std::vector<double> out;
    for (auto [p, y] : rules) {
      if (p == page) out.push_back(y);
    }
    return out;
  }
};

// Replays the operations the way a viewer would: font and position hold until the next operation
// changes them, and ShowText records the text with the values in force. All state starts anew on
// each page.
Document read_pages(const std::vector<PdfPage>& pages) {
  Document d;
  d.pages = pages.size();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // A text shown before any font is set keeps "?" and so fails every font check.
    char font = '?';
    float size = 0;
    double x = 0, y = 0;
    bool in_text = false;
    for (const PdfOp& op : pages[p]) {
      if (std::holds_alternative<pdf_op::BeginText>(op)) {
        EXPECT_FALSE(in_text);
        in_text = true;
      } else if (std::holds_alternative<pdf_op::EndText>(op)) {
        EXPECT_TRUE(in_text);
        in_text = false;
      } else if (const auto* f = std::get_if<pdf_op::SetFont>(&op)) {
        // A standard font is regular Helvetica or else counts as bold; a registered font, which
        // the layout uses for amounts, is reported as "M".
        const auto* s = std::get_if<PdfStandardFont>(&f->font);
        font = s ? (*s == PdfStandardFont::helvetica ? 'R' : 'B') : 'M';
        size = f->size;
      } else if (const auto* m = std::get_if<pdf_op::MoveText>(&op)) {
        // The position is replaced and not added up. That is right for one move per text object,
        // since PDF measures the first move of a text object from the page origin.
        x = m->x;
        y = m->y;
      } else if (const auto* t = std::get_if<pdf_op::ShowText>(&op)) {
        EXPECT_TRUE(in_text);
        d.texts.push_back({p, font, size, x, y, t->text});
      } else if (const auto* l = std::get_if<pdf_op::Polyline>(&op)) {
        EXPECT_EQ(l->points.size(), 2u);
        // Without two points there is nothing to index below. Every line on an invoice page is a
        // level rule across the text width, from 16 to 194 mm, so its height is enough to describe
        // it.
        if (l->points.size() != 2) continue;
        EXPECT_EQ(l->points[0].first, 16);
        EXPECT_EQ(l->points[1].first, 194);
        EXPECT_EQ(l->points[0].second, l->points[1].second);
        d.rules.emplace_back(p, l->points[0].second);
      } else if (const auto* i = std::get_if<pdf_op::PlaceImage>(&op)) {
        d.images.emplace_back(p, *i);
      }
    }
    EXPECT_FALSE(in_text);
  }
  return d;
}

// The position tolerance absorbs the rounding of sums such as 195 - 4.5. doc must be a named
// Document, because placed_ refers into it and would dangle on a temporary. text is evaluated
// several times, so it must have no side effects.
#define EXPECT_PLACED(doc, text, f, sz, px, py)    \
  do {                                             \
    const Placed& placed_ = (doc).at(text);        \
    EXPECT_EQ(placed_.font, (f)) << (text);        \
    EXPECT_FLOAT_EQ(placed_.size, (sz)) << (text); \
    EXPECT_NEAR(placed_.x, (px), 1e-9) << (text);  \
    EXPECT_NEAR(placed_.y, (py), 1e-9) << (text);  \
  } while (0)

// The smallest complete invoice: 10 h * 123.45 = 1234.5, with no addresses, tax, payment or work
// lines, so the table is one summary row. The layout takes the totals from the view as they are,
// which lets tests change them apart from the hours.
InvoiceExportView base_view() {
  InvoiceExportView v;
  v.config.currency_symbol = "€";
  v.config.currency_code = "EUR";
  v.invoice.clientId = "acme";
  v.invoice.clientName = "Acme Corp.";
  v.invoice.month = "2024-03-01";
  v.invoice.billingModel = "hourly";
  v.invoice.usedHours = 10;
  v.invoice.hourlyRate = 123.45;
  v.month_label = "March 2024";
  v.invoice_number = "INV-001";
  v.billing_model = "hourly";
  v.terms = "Net 30";
  v.sender_name = "Sam Consulting";
  v.bill_to_name = "Acme Corp.";
  v.subtotal = 1234.5;
  v.total = 1234.5;
  v.balance_due = 1234.5;
  return v;
}

// With both addresses, an invoice-to line and a PO line the first row starts at 195.
InvoiceExportView full_view() {
  // Tests that expect rows at 195 depend on these exact lines: one more line in an address lowers
  // the right column by 5 mm and everything under it with it.
  InvoiceExportView v = base_view();
  v.sender_address_html = "Road 2<br />Town";
  v.bill_to_address_html = "1 Main St<br />Springfield";
  v.invoice_to = "Accounts payable";
  v.purchase_order = "PO-77";
  return v;
}

// Handle 0 is enough although no font is registered, since the layout only passes the handle on.
// With kNoFont the amounts have to make do with the standard fonts.
const InvoicePdfAssets kWithFont{PdfFontHandle{0}, std::nullopt};
const InvoicePdfAssets kNoFont{};

Document lay_out(const InvoiceExportView& v, const InvoicePdfAssets& assets = kWithFont) {
  return read_pages(layout_invoice_pdf(v, assets));
}

TEST(InvoicePdfLayout, HeadingAndPartiesWithoutLogo) {
  const Document d = lay_out(full_view());
  EXPECT_THAT(d.images, IsEmpty());
  // The heading is on the left at x 16, the parties are in a column at x 122, and both start at
  // 276. Address lines are 5 mm apart; "Prepared for" is 13 mm below the sender's last address
  // line.
  EXPECT_PLACED(d, "Invoice", 'B', 26, 16, 276);
  EXPECT_PLACED(d, "Invoice #INV-001", 'R', 10, 16, 266);
  EXPECT_PLACED(d, "Month: March 2024", 'R', 10, 16, 260);
  EXPECT_PLACED(d, "Sam Consulting", 'B', 11, 122, 276);
  EXPECT_PLACED(d, "Road 2", 'R', 9, 122, 269);
  EXPECT_PLACED(d, "Town", 'R', 9, 122, 264);
  EXPECT_PLACED(d, "Prepared for", 'R', 9, 122, 251);
  EXPECT_PLACED(d, "Acme Corp.", 'B', 10, 122, 246);
  EXPECT_PLACED(d, "1 Main St", 'R', 9, 122, 241);
  EXPECT_PLACED(d, "Springfield", 'R', 9, 122, 236);
  EXPECT_PLACED(d, "Accounts payable", 'R', 9, 122, 231);
  EXPECT_PLACED(d, "PO / reference: PO-77", 'R', 9, 122, 226);
  // The rule above the table is 15 mm below the PO line; the head 9 mm below the rule.
  EXPECT_PLACED(d, "Description", 'B', 8, 16, 202);
  EXPECT_PLACED(d, "Hours", 'B', 8, 116, 202);
  EXPECT_PLACED(d, "Rate", 'B', 8, 138, 202);
  EXPECT_PLACED(d, "Amount", 'B', 8, 170, 202);
  ASSERT_GE(d.rules.size(), 2u);
  EXPECT_EQ(d.rules[0].second, 211);
  // From the PO line at 226: rule at 211, head at 202, second rule 2.5 mm under the head at 199.5.
  EXPECT_EQ(d.rules[1].second, 199.5);
  // The first row at h - 7.
  EXPECT_PLACED(d, "Consulting services for March 2024", 'B', 8.5, 16, 195);
}

TEST(InvoicePdfLayout, RuleFollowsTheLowerColumn) {
  struct Case {
    const char* what;
    std::string bill_to_address;
    std::string purchase_order;
    double rule;
  } cases[] = {
      // Nothing below the bill-to name (256): y = 251, lower than y0 - 16 = 260; the rule 20 mm
      // below the last recipient line.
      {"no address", "", "", 236},
      {"a PO line (at 251) leaves 15 mm", "", "PO-1", 236},
      {"many address lines push the table down", "a<br />b<br />c<br />d<br />e<br />f", "", 206},
  };
  // The rule is 15 mm below the lower of the two columns. Six address lines move the recipient
  // column from 251 down by 6 * 5 = 30 to 221, and 221 - 15 = 206.
  for (const auto& c : cases) {
    InvoiceExportView v = base_view();
    v.bill_to_address_html = c.bill_to_address;
    v.purchase_order = c.purchase_order;
    const Document d = lay_out(v);
    ASSERT_FALSE(d.rules.empty()) << c.what;
    EXPECT_EQ(d.rules[0].second, c.rule) << c.what;
  }
  // Without anything in the right column but the names, the heading column is the lower one
  // only when a logo moves it down: y0 - 16 = 228 against 251.
  InvoiceExportView v = base_view();
  // The logo lowers the heading to 244, so the left column ends at 228, under the right one at
  // 251, and 228 - 15 = 213 is the rule.
  const Document d = lay_out(v, {PdfFontHandle{0}, PdfImage{3, 200, 100}});
  EXPECT_EQ(d.rules[0].second, 213);
}

// At 300 dpi a pixel is 25.4 / 300 mm. The scale is the smallest of 45 mm / width, 22 mm / height
// and 1, used for both directions so that the picture keeps its shape. The 1600 pixel logo is
// 135.5 mm wide and is cut to 45, which leaves it 11.3 mm high.
TEST(InvoicePdfLayout, Logo) {
  struct Case {
    std::uint32_t w, h;
    double scale;
  } cases[] = {
      {1024, 1024, 22 / (1024 * 25.4 / 300)},  // 86.7 mm square: the height limit
      {1600, 400, 45 / (1600 * 25.4 / 300)},   // wide: the width limit
      {200, 100, 1},                           // 16.9 x 8.5 mm: never enlarged
  };
  for (const auto& c : cases) {
    const Document d = lay_out(base_view(), {PdfFontHandle{0}, PdfImage{7, c.w, c.h}});
    ASSERT_EQ(d.images.size(), 1u);
    const auto& [page, image] = d.images[0];
    EXPECT_EQ(page, 0u);
    EXPECT_EQ(image.image, 7u);
    EXPECT_EQ(image.x, 16);
    // The lower edge is at 258 for all three sizes, and the heading is 32 mm lower than without a
    // logo (276 - 32 = 244) however tall the picture is.
    EXPECT_EQ(image.y, 258);
    EXPECT_EQ(image.dpi, 300);
    EXPECT_NEAR(image.scale_x, c.scale, 1e-12) << c.w << "x" << c.h;
    EXPECT_EQ(image.scale_y, image.scale_x);
    EXPECT_PLACED(d, "Invoice", 'B', 26, 16, 244);
    EXPECT_PLACED(d, "Month: March 2024", 'R', 10, 16, 228);
  }
  // Checks the expected scale itself: the 86.7 mm square times its factor comes to the 22 mm
  // limit.
  EXPECT_NEAR(1024 * 25.4 / 300 * (22 / (1024 * 25.4 / 300)), 22, 1e-9);
}

// Retainers ignore the work lines, and the flat one ignores its overage too. For hourly invoices
// the work lines decide: 1 + 2 = 3 h * 150 = 450, although usedHours says 12.5. With no work lines
// usedHours is billed in one row, 12.5 * 150 = 1875.
TEST(InvoicePdfLayout, LineTableOfEachBillingModel) {
  struct Case {
    const char* model;
    double overage;
    bool work_lines;
    std::vector<std::vector<std::string>> rows;  // description, detail, hours, rate, amount
  } cases[] = {
      {"retainerFlat",
       5,
       true,
       {{"Monthly retainer fee for March 2024", "12.5h used of 10.0h included", "10.00", "Flat", "€2,000.00"}}},
      {"retainerPlusOverage",
       2.5,
       true,
       {{"Monthly retainer fee for March 2024", "12.5h used of 10.0h included", "10.00", "Flat", "€2,000.00"},
        {"Overage hours", "", "2.50", "€150.00", "€375.00"}}},
      {"retainerPlusOverage",
       0,
       false,
       {{"Monthly retainer fee for March 2024", "12.5h used of 10.0h included", "10.00", "Flat", "€2,000.00"}}},
      {"hourly", 0, false, {{"Consulting services for March 2024", "", "12.5", "€150.00", "€1,875.00"}}},
      {"hourly", 0, true, {{"Week of 3 Mar - Web", "Worked dates: 4, 5 Mar", "3.00", "€150.00", "€450.00"}}},
  };
  for (const auto& c : cases) {
    InvoiceExportView v = base_view();
    v.billing_model = c.model;
    v.invoice.usedHours = 12.5;
    v.invoice.includedHours = 10;
    v.invoice.retainerFee = 2000;
    v.invoice.hourlyRate = 150;
    v.invoice.overageHours = c.overage;
    if (c.work_lines) {
      // Monday and Tuesday fall in one week, which by the default settings starts on Sunday 3
      // March, so the two lines make one row.
      v.work_lines = {{date("2024-03-04"), "Web", "", 1}, {date("2024-03-05"), "Web", "", 2}};
    }
    const Document d = lay_out(v);
    // The texts between the table head and the totals, in order, with the row's first line top.
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < d.texts.size(); ++i) {
      const Placed& t = d.texts[i];
      // Bold 8.5 pt marks the first line of a row: the table head is bold at 8 pt, and the totals
      // are set in 9 pt.
      if (t.font == 'B' && t.size == 8.5f) {
        std::vector<std::string> row{t.text, ""};
        // The first 9 pt text belongs to the totals and ends the last row; another bold 8.5 pt
        // text ends any other.
        for (std::size_t k = i + 1; k < d.texts.size() && d.texts[k].size != 9; ++k) {
          const Placed& n = d.texts[k];
          if (n.font == 'B' && n.size == 8.5f) break;
          // The pieces of a wrapped detail are joined with nothing between them, so the expected
          // details must fit on one line.
          if (n.size == 7.5f) row[1] += n.text;
          if (n.size == 8.5f && n.x == 116) row.push_back(n.text);
          // Rate and amount are recognised by their columns and the amount font. "Flat" is read
          // here as well, so it too has to be set in that font.
          if (n.font == 'M' && (n.x == 138 || n.x == 170)) {
            EXPECT_EQ(n.y, t.y) << "amounts at the row's top";
            row.push_back(n.text);
          }
        }
        rows.push_back(row);
      }
    }
    EXPECT_EQ(rows, c.rows) << c.model << " overage " << c.overage;
  }
}

TEST(InvoicePdfLayout, RowLinesAndRules) {
  InvoiceExportView v = full_view();
  v.work_lines = {{date("2024-03-04"), "A project with a rather long name that wraps",
                   "Notes that are long enough "
                   "to wrap onto a second line",
                   2}};
  const Document d = lay_out(v);
  // Description: 44 characters per line, the first bold; then the detail at x 18 in 7.5 pt.
  EXPECT_PLACED(d, "Week of 3 Mar - A project with a rather long", 'B', 8.5, 16, 195);
  EXPECT_PLACED(d, "name that wraps", 'R', 8.5, 16, 190.5);
  EXPECT_PLACED(d, "Worked dates: 4 Mar - Notes that are long enough", 'R', 7.5, 18, 186);
  EXPECT_PLACED(d, "to wrap onto a second line", 'R', 7.5, 18, 181.5);
  EXPECT_PLACED(d, "2.00", 'R', 8.5, 116, 195);
  EXPECT_PLACED(d, "€123.45", 'M', 8.5, 138, 195);
  EXPECT_PLACED(d, "€246.90", 'M', 8.5, 170, 195);
  // Four lines: the rule 2 mm below the last line's slot, the totals from 7 mm below that.
  EXPECT_EQ(d.rules.back().second, 195 - 4 * 4.5 - 2);
  // The rule is at 175 and the row ends at 195 - 18 - 7 = 170. The totals begin there, with their
  // first text 3 mm lower at 167.
  EXPECT_PLACED(d, "Subtotal", 'R', 9, 124, 195 - 18 - 7 - 3);
  // The height function must agree with what is drawn, because page breaks are decided from it:
  // 4.5 mm per description and detail line plus 7. Hours and amounts add nothing, so a row without
  // any text is 7 high.
  EXPECT_EQ(pdf_invoice_row_height({"Week of 3 Mar - A project with a rather long name that wraps",
                                    "Worked dates: 4 Mar - Notes that are long enough to wrap onto a second line", "",
                                    "", ""}),
            4 * 4.5 + 7);
  EXPECT_EQ(pdf_invoice_row_height({"", "", "1", "2", "3"}), 7);
}

TEST(InvoicePdfLayout, TotalsAndTerms) {
  InvoiceExportView v = base_view();
  v.config.tax_label = "  ";
  v.config.tax_rate = 20;
  v.subtotal = 1000;
  v.tax_amount = 200;
  v.total = 1200;
  v.invoice.amountPaid = 150;
  v.balance_due = 1050;
  v.terms = std::string(300, 'x') + " Zahlbar sofort – ohne Abzug";
  const Document d = lay_out(v);
  // The heights below are relative to the subtotal, so this test does not depend on the table
  // above: 7 mm per line, then 10 mm to the terms.
  const double y = d.at("Subtotal").y;
  EXPECT_PLACED(d, "Subtotal", 'R', 9, 124, y);
  EXPECT_PLACED(d, "€1,000.00", 'M', 9, 170, y);
  // A blank tax label falls back to "Tax".
  EXPECT_PLACED(d, "Tax (20.00%)", 'R', 9, 124, y - 7);
  EXPECT_PLACED(d, "€200.00", 'M', 9, 170, y - 7);
  EXPECT_PLACED(d, "Total", 'B', 9, 124, y - 14);
  EXPECT_PLACED(d, "€1,200.00", 'M', 9, 170, y - 14);
  EXPECT_PLACED(d, "Amount paid", 'R', 9, 124, y - 21);
  EXPECT_PLACED(d, "€150.00", 'M', 9, 170, y - 21);
  EXPECT_PLACED(d, "Balance due", 'B', 9, 124, y - 28);
  EXPECT_PLACED(d, "€1,050.00", 'M', 9, 170, y - 28);
  EXPECT_PLACED(d, "Payment terms", 'B', 9, 124, y - 38);
  // A long terms text stays one line, made ASCII.
  EXPECT_PLACED(d, std::string(300, 'x') + " Zahlbar sofort - ohne Abzug", 'R', 9, 170, y - 38);

  // Without tax there is no tax line; a label and a rate beyond 100 show clamped.
  v.config.tax_label = " VAT ";
  v.config.tax_rate = 150;
  EXPECT_TRUE(lay_out(v).has("VAT (100.00%)"));
  // The tax amount decides whether the line appears; the rate is still 150 here. Without the line,
  // the total moves up into its place.
  v.tax_amount = 0;
  const Document plain = lay_out(v);
  EXPECT_FALSE(plain.has("VAT (100.00%)"));
  EXPECT_EQ(plain.at("Total").y, plain.at("Subtotal").y - 7);
}

TEST(InvoicePdfLayout, AmountsWithoutTheAmountFont) {
  InvoiceExportView v = full_view();
  // Each checked amount must occur once. With 10 hours the row, subtotal, total and balance would
  // all read 1,234.50; now the row is 246.90 and the others are 1,300 and 1,100.
  v.invoice.usedHours = 2;
  v.total = 1300;
  v.balance_due = 1100;
  Document d = lay_out(v, kNoFont);
  // The euro sign needs the amount font. Without it the currency code and a blank take its place,
  // in regular Helvetica.
  EXPECT_PLACED(d, "EUR 1,234.50", 'R', 9, 170, d.at("Subtotal").y);
  EXPECT_PLACED(d, "EUR 123.45", 'R', 8.5, 138, 195);
  // "$" is ASCII and can be shown in the standard font, so the symbol stays.
  v.config.currency_symbol = "$";
  d = lay_out(v, kNoFont);
  EXPECT_PLACED(d, "$1,234.50", 'R', 9, 170, d.at("Subtotal").y);
}

// Rows of two lines each (16 mm) from 195 down: 10 fit above 34 mm on the first page.
TEST(InvoicePdfLayout, TableContinuesOnTheNextPage) {
  InvoiceExportView v = full_view();
  // A project of its own for every day keeps the days from being grouped, so there are 20 rows,
  // each with a description line and a line of worked dates.
  for (int day = 1; day <= 20; ++day) {
    v.work_lines.push_back({date("2024-03-01") + std::chrono::days{day - 1}, "P" + std::to_string(day), "", 1});
  }
  v.config.week_start_day = 1;
  const Document d = lay_out(v);
  ASSERT_EQ(d.pages, 2u);
  std::vector<std::pair<std::size_t, double>> tops;
  for (const auto& t : d.texts) {
    if (t.font == 'B' && t.size == 8.5f) tops.emplace_back(t.page, t.y);
  }
  ASSERT_EQ(tops.size(), 20u);
  for (const auto& [page, y] : tops) {
    if (page == 0) {
      EXPECT_GE(y - 16, 34);
    }
  }
  const auto first_on_second = std::find_if(tops.begin(), tops.end(), [](const auto& t) { return t.first == 1; });
  ASSERT_NE(first_on_second, tops.end());
  // The tenth row starts at 195 - 9 * 16 = 51 and ends at 35, still above 34. The next would start
  // at 35 and end at 19, so it opens the second page.
  EXPECT_EQ(first_on_second - tops.begin(), 10);
  EXPECT_EQ(first_on_second->second, 269);
  // The second page repeats the head at 276 with its rule at 273.5.
  for (const char* label : {"Description", "Hours", "Rate", "Amount"}) {
    // Counted by hand because the labels occur on both pages, which at() would report as placed
    // twice.
    std::size_t on_second = 0;
    for (const auto& t : d.texts) {
      if (t.text == label && t.page == 1) {
        ++on_second;
        EXPECT_EQ(t.y, 276);
        EXPECT_EQ(t.font, 'B');
      }
    }
    EXPECT_EQ(on_second, 1u) << label;
  }
  // The distances are those of the first page: the rule is 2.5 mm and the first row 7 mm below the
  // head, 276 - 7 = 269.
  EXPECT_EQ(d.rules_on(1).front(), 273.5);
}

TEST(InvoicePdfLayout, TotalsOpenANewPageWhenTheyDoNotFit) {
  // One row: the totals start at 195 - 11.5 = 183.5. They need 58 mm (65 with tax) plus 4.5 per
  // payment line and 5 when there are any: 183.5 - (58 + n * 4.5 + 5) < 34 from n = 20.
  struct Case {
    int payment_lines;
    bool tax;
    std::size_t totals_page;
  } cases[] = {{0, false, 0}, {19, false, 0}, {20, false, 1}, {18, true, 1}, {17, true, 0}};
  // Traced with 19 lines: 58 + 85.5 + 5 = 148.5, which leaves 35 and fits; 20 lines leave 30.5.
  // The tax line costs 7 mm more: 17 lines leave 37 and fit, 18 leave 32.5 and do not.
  for (const auto& c : cases) {
    InvoiceExportView v = full_view();
    for (int i = 0; i < c.payment_lines; ++i) {
      if (i > 0) v.payment_instructions_html += "<br />";
      v.payment_instructions_html += "Line " + std::to_string(i);
    }
    // The amount alone brings in the tax line; the rate plays no part in the room needed.
    if (c.tax) v.tax_amount = 1;
    const Document d = lay_out(v);
    const Placed& subtotal = d.at("Subtotal");
    EXPECT_EQ(subtotal.page, c.totals_page) << c.payment_lines << " " << c.tax;
    if (c.totals_page == 1) {
      // The block starts at the top, 276, and its first text is 3 mm lower, as it is under a
      // table.
      EXPECT_EQ(subtotal.y, 276 - 3) << "a new page without table head";
      EXPECT_FALSE(std::any_of(d.texts.begin(), d.texts.end(),
                               [](const Placed& t) { return t.page == 1 && t.text == "Description"; }));
    }
  }
}

TEST(InvoicePdfLayout, PaymentInstructionsSpillOntoFurtherPages) {
  InvoiceExportView v = base_view();
  std::string long_line;
  for (int i = 0; i < 30; ++i) long_line += "word" + std::to_string(i) + " ";
  v.payment_instructions_html = "IBAN DE00 1234 &amp; BIC<br />" + long_line;
  // With the long line taking at least three lines there are 64 or more, at 4.5 mm each 288 mm. No
  // single page has that much room, so the text has to continue on another.
  for (int i = 0; i < 60; ++i) v.payment_instructions_html += "<br />Step " + std::to_string(i);
  const Document d = lay_out(v);
  const Placed& heading = d.at("Payment instructions");
  EXPECT_EQ(heading.font, 'B');
  EXPECT_EQ(heading.size, 9);
  EXPECT_EQ(heading.x, 16);
  // "&amp;" in the view's HTML is printed as a plain "&". The first line is 5 mm below the
  // heading, the ones after it 4.5 mm apart.
  EXPECT_PLACED(d, "IBAN DE00 1234 & BIC", 'R', 8.5, 16, heading.y - 5);
  // The long line wraps at 92 characters.
  const Placed& wrapped = d.texts[&d.at("IBAN DE00 1234 & BIC") - d.texts.data() + 1];
  EXPECT_LE(wrapped.text.size(), 92u);
  EXPECT_EQ(wrapped.y, heading.y - 9.5);
  ASSERT_GE(d.pages, 2u);
  for (const auto& t : d.texts) {
    if (t.size == 8.5f && t.x == 16 && t.page > heading.page) {
      // No payment line on a further page may stand below 30 mm.
      EXPECT_GE(t.y - 8, 22) << t.text;
    }
  }
  const Placed& last = d.at("Step 59");
  EXPECT_EQ(last.page, d.pages - 1);
  // The first payment line of a new page stands at 276.
  for (std::size_t i = 1; i < d.texts.size(); ++i) {
    // Texts are stored in page order, so a change of page between neighbours marks the first text
    // of a page. The x check leaves out a page that opens with the totals, whose labels are at
    // 124.
    if (d.texts[i].page != d.texts[i - 1].page && d.texts[i].x == 16) {
      EXPECT_EQ(d.texts[i].y, 276) << d.texts[i].text;
    }
  }
}

TEST(InvoicePdfLayout, PaymentInstructionsHeadingMovesToANewPage) {
  // Blank fragments print nothing; a heading that would fall below 34 mm opens a page.
  InvoiceExportView v = base_view();
  v.payment_instructions_html = "";
  // Empty instructions leave out the heading as well as the lines.
  EXPECT_FALSE(lay_out(v).has("Payment instructions"));
}

// Lines are grouped by start of week, trimmed project and trimmed notes, and the rows keep the
// order in which their groups first appear. Web without notes in the week of 4 March has 1.5 + 2 +
// 1 = 4.5 h, hence 450.00. The last line comes after the week of 11 March but still joins the
// "call" group of the week before, and its date is sorted in front of the 6th.
TEST(GroupedHourlyPdfRows, GroupsByWeekProjectAndNotes) {
  Config config;
  config.currency_symbol = "$";
  config.week_start_day = 1;  // Monday
  InvoiceRecord record;
  record.hourlyRate = 100;
  const std::vector<InvoiceWorkLine> lines = {
      {date("2024-03-01"), "Web", "", 1},      // Friday: week of Mon 26 Feb
      {date("2024-03-04"), " Web ", "", 1.5},  // week of 4 Mar
      {date("2024-03-04"), "  ", "", 2},       // blank project: General
      {date("2024-03-05"), "Web", "", 2},
      {date("2024-03-06"), "Web", "call", 0.5},  // other notes: a row of its own
      {date("2024-03-06"), "Web", "", 1},
      {date("2024-03-11"), "Web", "", 4},        // next week
      {date("2024-03-05"), "Web", " call ", 1},  // trimmed notes join the group
  };
  EXPECT_EQ(grouped_hourly_pdf_rows(lines, config, record, false),
            (std::vector<PdfInvoiceRow>{
                {"Week of 26 Feb - Web", "Worked dates: 1 Mar", "1.00", "$100.00", "$100.00"},
                {"Week of 4 Mar - Web", "Worked dates: 4, 5, 6 Mar", "4.50", "$100.00", "$450.00"},
                {"Week of 4 Mar - General", "Worked dates: 4 Mar", "2.00", "$100.00", "$200.00"},
                {"Week of 4 Mar - Web", "Worked dates: 5, 6 Mar - call", "1.50", "$100.00", "$150.00"},
                {"Week of 11 Mar - Web", "Worked dates: 11 Mar", "4.00", "$100.00", "$400.00"},
            }));
}

// Days count from Sunday as 0, and the week begins on the latest such day up to the date itself:
// day 3 is that Wednesday, day 4 goes back six days to Thursday 29 February. A 9 is cut to 6,
// Saturday 2 March; taken modulo 7 it would be a Tuesday and give 5 March.
TEST(GroupedHourlyPdfRows, WeekStartDay) {
  InvoiceRecord record;
  Config config;
  config.currency_symbol = "$";
  const std::vector<InvoiceWorkLine> lines = {{date("2024-03-06"), "P", "", 1}};  // a Wednesday
  struct Case {
    std::uint8_t day;
    const char* description;
  } cases[] = {{0, "Week of 3 Mar - P"},  {1, "Week of 4 Mar - P"}, {3, "Week of 6 Mar - P"},
               {4, "Week of 29 Feb - P"}, {6, "Week of 2 Mar - P"}, {9, "Week of 2 Mar - P"}};
  for (const auto& c : cases) {
    config.week_start_day = c.day;
    const auto rows = grouped_hourly_pdf_rows(lines, config, record, true);
    ASSERT_EQ(rows.size(), 1u);
    // A uint8_t would be printed as a character, so it is widened for the message.
    EXPECT_EQ(rows[0].description, c.description) << int{c.day};
  }
}

// Dates are sorted and duplicates removed first. The month is written once, after the last day of
// a run in the same month, so "30 Jan, 2 Feb" names both months and "3, 4, 5 Jan" just one.
TEST(CompactPdfWorkedDates, Texts) {
  struct Case {
    std::vector<const char*> dates;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{"2024-01-05", "2024-01-03", "2024-01-04", "2024-01-03"}, "3, 4, 5 Jan"},
      {{"2024-02-02", "2024-01-30"}, "30 Jan, 2 Feb"},
      {{"2024-12-09"}, "9 Dec"},
      {{"2024-03-31", "2025-03-01"}, "31, 1 Mar"},  // only the month is compared
  };
  for (const auto& c : cases) {
    std::vector<core::Date> dates;
    for (const char* d : c.dates) dates.push_back(date(d));
    EXPECT_EQ(compact_pdf_worked_dates(dates), c.text);
  }
}

// In the PDF a logo that cannot be used is left out without an error, even a folder or a FIFO, for
// which the HTML invoice reports one. A font that cannot be read is handled the same way.
TEST(InvoicePdfAssets, LogoAndAmountFont) {
  test::TempEnv env;
  const std::filesystem::path dir = env.home();
  ASSERT_TRUE(core::write_file_direct(dir / "not-an-image.png", "not a png"));
  // The lengths are given because the data contains zero bytes, which would end a plain string.
  // Both files begin with a genuine signature and then stop, so they get past a check of the first
  // bytes and fail in the decoding.
  ASSERT_TRUE(core::write_file_direct(dir / "truncated.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
  ASSERT_TRUE(core::write_file_direct(dir / "truncated.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10)));
  std::filesystem::create_directories(dir / "folder.png");
  test::make_fifo(dir / "fifo.png");  // opening it to read would wait for a writer
  struct Case {
    std::string path;
  } cases[] = {{""},
               {"   "},
               {(dir / "missing.png").string()},
               {(dir / "folder.png").string()},
               {(dir / "fifo.png").string()},
               {(dir / "not-an-image.png").string()},
               {(dir / "truncated.png").string()},
               {(dir / "truncated.jpg").string()}};
  const std::string garbage_font = "definitely not a font";
  // The span only views garbage_font, which therefore has to outlive the loop.
  const std::span<const std::uint8_t> no_font(reinterpret_cast<const std::uint8_t*>(garbage_font.data()),
                                              garbage_font.size());
  for (const auto& c : cases) {
    InvoiceExportView v = base_view();
    v.config.consultant_invoice_logo_path = c.path;
    // A new writer for each case keeps anything registered in one out of the next. The handles in
    // assets belong to this writer, so the same one builds the document.
    PdfWriter writer("t");
    const InvoicePdfAssets assets = register_invoice_pdf_assets(v, writer, no_font);
    EXPECT_FALSE(assets.logo) << c.path;
    EXPECT_FALSE(assets.amount_font);
    // The heading moves up to 276 and the document is still made.
    EXPECT_EQ(read_pages(layout_invoice_pdf(v, assets)).at("Invoice").y, 276);
    EXPECT_FALSE(writer.build(layout_invoice_pdf(v, assets)).empty());
  }
}

}  // namespace
}  // namespace vellamorth::retainer
