// The HTML invoice: the three billing models against hand-written documents, and its rules.
#include "retainer/documents/invoice_html.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/fs.hpp"
#include "fault_env.hpp"
#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "retainer/documents/documents.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// The folder is found from __FILE__, so the source tree must still be where it was compiled. An
// unreadable file is a test failure and yields an empty text.
std::string golden(const char* name) {
  auto text = core::read_file(fs::path(__FILE__).parent_path() / "golden" / name);
  EXPECT_TRUE(text) << name << ": " << text.error();
  return text ? *text : std::string();
}

// Compares line by line first, so that a difference names its line.
void expect_document(const std::string& actual, const std::string& expected) {
  std::istringstream a(actual), e(expected);
  std::string la, le;
  for (int line = 1; std::getline(e, le); ++line) {
    // ASSERT leaves this function at the first difference, which keeps one shifted line from
    // reporting all the lines after it. It does not end the calling test.
    ASSERT_TRUE(std::getline(a, la)) << "document ends before line " << line;
    ASSERT_EQ(la, le) << "line " << line;
  }
  // Catches what the loop cannot see: extra lines after the expected end, and a missing or
  // additional final newline, which getline swallows.
  EXPECT_EQ(actual, expected);
}

// A test fills the store with add_record and add_day and the settings with configure; render then
// builds the export view from both and turns it into HTML. Nothing is kept between renders, so a
// later change of store or settings shows up in the next one.
class InvoiceHtmlTest : public testing::Test {
 protected:
  TempEnv env;
  DataStore store = DataStore::load();

  void SetUp() override {
    Client c;
    c.id = "acme";
    c.name = "Acme Corp.";
    c.active = true;
    store.data.clients.push_back(c);
    configure([](Config& cfg) {
      cfg.consultant_name = "Sam & Co";
      cfg.consultant_address = "Road 2\nTown";
      cfg.invoice_terms = "Net 30";
      cfg.currency_code = "USD";
      cfg.currency_symbol = "$";
      cfg.tax_rate = 0;
      cfg.payment_instructions = "";
    });
  }

  // Loads the saved settings, lets f change them and saves them again, so settings that f leaves
  // alone survive from SetUp and from earlier calls.
  template <class F>
  void configure(F f) {
    Config cfg = Config::load();
    f(cfg);
    ASSERT_TRUE(Config::save(cfg));
  }

  // Replaces all invoices by this one. The reference points into the store, so fields set through
  // it reach the next render; it must not be used after another add_record.
  InvoiceRecord& add_record(std::string model) {
    InvoiceRecord r;
    r.clientId = "acme";
    r.clientName = "Acme Corp.";
    r.month = "2024-03-01";
    r.billingModel = std::move(model);
    store.data.invoices = {r};
    return store.data.invoices.back();
  }

  // Adds a row of its own with one filled cell, even for a project that already has a row in that
  // week. day counts from the week key and must be 0 to 6, as the index is not checked.
  void add_day(const std::string& week, int day, std::string project, std::string cell, std::string notes = "") {
    RowData r;
    r.clientId = "acme";
    r.clientName = "Acme Corp.";
    r.project = std::move(project);
    r.notes = std::move(notes);
    r.days[static_cast<std::size_t>(day)] = std::move(cell);
    store.data.weeks[week].push_back(std::move(r));
  }

  // On an error the result is empty. A Not(HasSubstr(...)) check would pass on that, but the test
  // has already failed through the EXPECT above it.
  std::string render(bool auto_print = false) {
    auto view = invoice_export_view(store, "acme", "2024-03-01");
    EXPECT_TRUE(view) << view.error();
    if (!view) return {};
    auto html = render_invoice_html(*view, auto_print);
    EXPECT_TRUE(html) << html.error();
    return html ? *html : std::string();
  }
};

TEST_F(InvoiceHtmlTest, HourlyDocument) {
  auto& c = store.data.clients[0];
  c.billingContact = "Jane \"JD\" Doe";
  c.billingAddress = "1 Main St\nSpringfield";
  c.invoiceTo = "billing@acme.test";
  c.purchaseOrder = "PO-9";
  configure([](Config& cfg) {
    cfg.tax_label = "VAT";
    cfg.tax_rate = 10;
    cfg.payment_instructions = "IBAN X\nBIC Y";
  });
  auto& r = add_record("hourly");
  r.invoiceNumber = "INV-001";
  r.usedHours = 3.5;
  r.hourlyRate = 1100;
  r.amountDue = 4235;
  r.amountPaid = 50;
  add_day("2024-03-04", 0, "Web", "1.5", "Home <page>");  // Monday 4 March
  add_day("2024-03-04", 1, "Ops", "2");
  expect_document(render(), golden("hourly.html"));
}

// The cells add up to the used hours, 2 + 1 + 1.25 = 4.25, with Web spread over two rows so that
// its 3.25 hours have to be summed by project.
TEST_F(InvoiceHtmlTest, RetainerFlatPrintReadyDocument) {
  auto& r = add_record("retainerFlat");
  r.invoiceNumber = "INV-002";
  r.retainerFee = 2000;
  r.includedHours = 20;
  r.usedHours = 4.25;  // one decimal: the tie goes to the even digit, 4.2
  r.overageHours = 5;  // never shown for a flat retainer
  r.amountDue = 2000;
  add_day("2024-03-04", 0, "Web", "2");
  add_day("2024-03-04", 2, "api", "1");
  add_day("2024-03-04", 3, "Web", "1h 15m");
  expect_document(render(true), golden("retainer_flat_print.html"));
}

TEST_F(InvoiceHtmlTest, RetainerPlusOverageDocument) {
  store.data.clients[0].invoiceTo = "billing@acme.test";
  const fs::path logo = env.path() / "logo.png";
  // These four bytes are no decodable image, and rendering still has to succeed: the HTML invoice
  // embeds the file's bytes without reading them as a picture.
  ASSERT_TRUE(core::write_file_direct(logo, "PNG!"));
  configure([&](Config& cfg) {
    cfg.currency_code = "CHF";
    cfg.currency_symbol = "CHF";
    cfg.tax_label = "GST";
    cfg.tax_rate = 5;
    cfg.payment_instructions = "Bank: X\n  \nRef: <inv>";
    cfg.consultant_invoice_logo_path = " " + logo.string() + " ";
  });
  // 1500 + 2.5 * 120 = 1800, plus 5 % tax 90 = 1890, all of it paid, so nothing is left open. The
  // overage is the 12.5 used hours less the 10 included.
  auto& r = add_record("retainerPlusOverage");
  r.invoiceNumber = "INV-003";
  r.retainerFee = 1500;
  r.includedHours = 10;
  r.usedHours = 12.5;
  r.overageHours = 2.5;
  r.hourlyRate = 120;
  r.amountDue = 1890;
  r.amountPaid = 1890;
  add_day("2024-02-26", 4, "Build", "8", "Sprint <1> & \"x\"");  // Friday 1 March
  add_day("2024-02-26", 5, "Audit", "4.5");
  expect_document(render(), golden("retainer_plus_overage.html"));
}

TEST_F(InvoiceHtmlTest, LineTableByModel) {
  auto& r = add_record("hourly");
  r.usedHours = 2.25;
  r.hourlyRate = 100;
  // Without work lines: one summary row, hours with one decimal.
  std::string html = render();
  EXPECT_THAT(html, HasSubstr("<td>Consulting services for March 2024</td>\n          <td class=\"num\">2.2</td>"));
  // The amount comes from the unrounded hours: 2.25 * 100 = 225.00, although the hours cell shows
  // 2.2.
  EXPECT_THAT(html, HasSubstr("<td class=\"num\">$225.00</td>"));

  // Retainers without work lines have no breakdowns; the overage row needs overage above 0.
  for (double overage : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
    // A new record on each pass keeps the overage of the pass before out of this one.
    auto& p = add_record("retainerPlusOverage");
    p.overageHours = overage;
    html = render();
    EXPECT_THAT(html, HasSubstr("Monthly retainer fee for March 2024")) << overage;
    EXPECT_THAT(html, Not(HasSubstr("Overage hours"))) << overage;
    EXPECT_THAT(html, Not(HasSubstr("breakdown for"))) << overage;
  }

  // Projects differing in case are two rows; "b..." sorts after "A...".
  add_record("retainerFlat").overageHours = 4;
  add_day("2024-03-04", 0, "beta", "1");
  add_day("2024-03-04", 1, "Beta", "2");
  add_day("2024-03-04", 2, "Alpha", "3");
  html = render();
  EXPECT_THAT(html, Not(HasSubstr("Overage hours")));
  EXPECT_THAT(html, Not(HasSubstr("Daily breakdown")));
  const auto alpha = html.find("<td>Alpha</td>");
  const auto beta_lower = html.find("<td>beta</td>");
  const auto beta_upper = html.find("<td>Beta</td>");
  // find returns npos, the largest value, for a missing text, and the order checks below would
  // then pass or fail for the wrong reason. The order of "beta" and "Beta" between themselves is
  // left open.
  ASSERT_NE(alpha, std::string::npos);
  ASSERT_NE(beta_lower, std::string::npos);
  ASSERT_NE(beta_upper, std::string::npos);
  EXPECT_LT(alpha, beta_lower);
  EXPECT_LT(alpha, beta_upper);
  EXPECT_THAT(html, HasSubstr("<strong>6.00</strong>"));
}

TEST_F(InvoiceHtmlTest, TaxRowOnlyWithTax) {
  auto& r = add_record("hourly");
  r.usedHours = 1;
  r.hourlyRate = 100;
  // A rate of 150 is cut to 100 in the label as well as in the amount, so the tax equals the
  // subtotal of 100.00. The text "%)</td>" serves below as the mark of a tax row.
  configure([](Config& cfg) { cfg.tax_rate = 150; });
  EXPECT_THAT(render(), HasSubstr("(100.00%)</td><td class=\"num\">$100.00</td></tr>"));
  configure([](Config& cfg) { cfg.tax_rate = 0; });
  EXPECT_THAT(render(), Not(HasSubstr("%)</td>")));
  configure([](Config& cfg) { cfg.tax_rate = 10; });
  // With a rate of 10 % but nothing to tax the amount is 0, and the row is dropped just as it is
  // for a rate of 0.
  store.data.invoices[0].hourlyRate = 0;  // a subtotal of 0
  EXPECT_THAT(render(), Not(HasSubstr("%)</td>")));
}

// Angle brackets and double quotes become entities, while the apostrophes in alert('x') stay as
// they are. The check for "<script>" works because render() without auto_print adds no script of
// its own.
TEST_F(InvoiceHtmlTest, UserTextsStayText) {
  store.data.clients[0].billingContact = "<script>alert('x')</script>";
  store.data.clients[0].purchaseOrder = "\"><img src=x>";
  add_record("hourly").invoiceNumber = "<b>1</b>";
  const std::string html = render();
  EXPECT_THAT(html, HasSubstr("<strong>&lt;script&gt;alert('x')&lt;/script&gt;</strong>"));
  EXPECT_THAT(html, HasSubstr("PO / reference: &quot;&gt;&lt;img src=x&gt;</div>"));
  EXPECT_THAT(html, HasSubstr("<title>Invoice &lt;b&gt;1&lt;/b&gt;</title>"));
  EXPECT_THAT(html, Not(HasSubstr("<script>")));
}

// The document has to display without fetching anything, so no form of outside reference may
// appear, with or without the print script. Embedded data: images are not among the listed forms.
TEST_F(InvoiceHtmlTest, SelfContainedAndPrintScript) {
  add_record("hourly");
  for (bool print : {false, true}) {
    const std::string html = render(print);
    for (const char* outside : {"http:", "https:", "<link", "url(", "@import", "src=\"/", "src=\"file"}) {
      EXPECT_THAT(html, Not(HasSubstr(outside))) << outside;
    }
    EXPECT_EQ(html.back(), '\n');
    const bool has_script = html.find("window.print()") != std::string::npos;
    EXPECT_EQ(has_script, print);
    if (print) {
      EXPECT_THAT(html, HasSubstr("350));</script>\n</head>"));
      EXPECT_THAT(html, HasSubstr("Use the print dialog to save this invoice as PDF."));
    }
  }
}

TEST_F(InvoiceHtmlTest, Logo) {
  add_record("hourly");
  const fs::path logo = env.path() / "logo.png";
  configure([&](Config& cfg) { cfg.consultant_invoice_logo_path = logo.string(); });
  EXPECT_THAT(render(), Not(HasSubstr("<img")));  // a deleted logo: no logo, no error

  // The length is given because these are raw bytes, not text. Nine bytes make exactly twelve
  // base64 characters, so the expected address has no "=" at its end.
  ASSERT_TRUE(core::write_file_direct(logo, std::string("\x89PNG\r\n\x1a\n\xff", 9)));
  EXPECT_THAT(render(), HasSubstr("<img src=\"data:image/png;base64,iVBORw0KGgr/\" alt=\"Logo\" class=\"logo\" />"));

  fs::create_directories(env.path() / "folder");
  configure([&](Config& cfg) { cfg.consultant_invoice_logo_path = (env.path() / "folder").string(); });
  // render() would count the expected error as a failure, so the two steps are called here
  // directly.
  auto view = invoice_export_view(store, "acme", "2024-03-01");
  ASSERT_TRUE(view);
  auto html = render_invoice_html(*view, false);
  ASSERT_FALSE(html);
  EXPECT_THAT(html.error(), HasSubstr("(os error 21)"));

  // A FIFO is refused as it is, without waiting for a writer.
  test::make_fifo(env.path() / "fifo.png");
  configure([&](Config& cfg) { cfg.consultant_invoice_logo_path = (env.path() / "fifo.png").string(); });
  // The logo path travels in the view's config, so the view is built again after configure; the
  // old one still names the folder.
  view = invoice_export_view(store, "acme", "2024-03-01");
  ASSERT_TRUE(view);
  html = render_invoice_html(*view, false);
  ASSERT_FALSE(html);
  EXPECT_EQ(html.error(), "not a regular file");
}

}  // namespace
}  // namespace vellamorth::retainer
