// Whole PDF invoices, checked with qpdf and poppler's tools as a reader would see them, and the
// PDF export.
#include "retainer/documents/invoice_pdf.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fs.hpp"
#include "resources/amount_font.hpp"
#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "retainer/documents/documents.hpp"
#include "retainer/documents/invoice_fixture.hpp"
#include "retainer/documents/pdf_tools.hpp"
#include "retainer/documents/png_fixture.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// Renders invoices and judges the result from outside: the bytes go to a file, and command-line
// tools report on structure, text, fonts, pages and images. The fixture supplies the temporary
// directory and the steps of saving a file and extracting its text. Its tests vary one view at a
// time, by symbol, text length, number of entries or logo, and look for the effect in the tools'
// output. The export test at the end has its own environment and goes through a data store
// instead, where the file name, replacement on a second run and the saved count matter.
class InvoicePdfDocumentTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so the two tests that write long.pdf
  // each work with their own TempEnv.
  test::TempEnv env;

  // Returns the path so that a call can stand directly inside a tool's argument list or text_of.
  fs::path write(const std::string& name, const std::string& bytes) {
    fs::path p = env.path() / name;
    test::write_bytes(p, bytes);
    return p;
  }
  // With -layout the text keeps its placement on the page, and "-" sends it to standard output,
  // where run_tool picks it up. The status is checked with EXPECT because ASSERT needs a function
  // returning void.
  std::string text_of(const fs::path& pdf) {
    const test::ToolRun run = test::run_tool({"pdftotext", "-layout", pdf.string(), "-"});
    EXPECT_EQ(run.status, 0);
    return run.out;
  }
};

TEST_F(InvoicePdfDocumentTest, ReadsAsTheInvoice) {
  InvoiceExportView v = test::hourly_invoice_view(3);
  // 1234.5 needs both a thousands comma and a padded second decimal, so it must appear as
  // €1,234.50.
  v.subtotal = 1234.5;
  const fs::path pdf = write("invoice.pdf", render_invoice_pdf(v));
  EXPECT_EQ(test::run_tool({"qpdf", "--check", pdf.string()}).status, 0);

  const std::string text = text_of(pdf);
  for (const char* expected : {"Invoice #INV-001",
                               "Month: March 2024",
                               "Sam Consulting",
                               "Road 2",
                               "Prepared for",
                               "Acme Corp.",
                               "Springfield",
                               "Week of 25 Feb - Project 0",
                               "Worked dates: 1 Mar - Notes 0",
                               "Week of 25 Feb - Project 1",
                               "Worked dates: 2 Mar",
                               "Description",
                               "Subtotal",
                               "VAT (10.00%)",
                               "Balance due",
                               "Net 30",
                               "Payment instructions",
                               "IBAN DE00 1234",
                               "€1,234.50",
                               "€82.30",
                               "€100.00"}) {
    // Only presence is checked; neither the order of the texts nor their position on the page
    // matters here.
    EXPECT_THAT(text, HasSubstr(expected));
  }

  const test::ToolRun fonts = test::run_tool({"pdffonts", pdf.string()});
  EXPECT_EQ(fonts.status, 0);
  // The line feed ties the name to the start of a row, so a subset name such as ABCDEF+Helvetica
  // would not match. Requiring blanks after the name keeps the Helvetica-Bold row from passing as
  // Helvetica.
  EXPECT_THAT(fonts.out, testing::ContainsRegex("\nHelvetica +Type 1"));
  EXPECT_THAT(fonts.out, testing::ContainsRegex("\nHelvetica-Bold +Type 1"));
  // Embedded, subset and with a Unicode map.
  EXPECT_THAT(fonts.out, testing::ContainsRegex("[A-Z]{6}\\+DejaVuSans[^\n]* CID TrueType +Identity-H +yes yes yes"));

  const test::ToolRun info = test::run_tool({"pdfinfo", pdf.string()});
  EXPECT_THAT(info.out, HasSubstr("Invoice INV-001"));
  // A4 is 210 x 297 mm; at 72 points per 25.4 mm that gives 595.276 x 841.89.
  EXPECT_THAT(info.out, testing::ContainsRegex("Page size: +595.276 x 841.89 pts \\(A4\\)"));
}

TEST_F(InvoicePdfDocumentTest, AmountsWithoutTheAmountFont) {
  InvoiceExportView v = test::hourly_invoice_view(1);
  v.subtotal = 1234.5;
  const std::string not_a_font = "not a font";
  // The span only borrows the characters of not_a_font, so that string has to outlive both
  // renderings below.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(not_a_font.data()),
                                            not_a_font.size());
  const fs::path euro = write("euro.pdf", render_invoice_pdf(v, bytes));
  EXPECT_EQ(test::run_tool({"qpdf", "--check", euro.string()}).status, 0);
  // When the font bytes cannot be used, the euro sign gives way to the currency code and a blank,
  // and the document is still produced.
  EXPECT_THAT(text_of(euro), HasSubstr("EUR 1,234.50"));
  EXPECT_THAT(test::run_tool({"pdffonts", euro.string()}).out, Not(HasSubstr("DejaVu")));
  v.config.currency_symbol = "$";
  // The dollar sign is ASCII and needs no special font, so it stays even with the unusable one.
  EXPECT_THAT(text_of(write("dollar.pdf", render_invoice_pdf(v, bytes))), HasSubstr("$1,234.50"));
}

TEST_F(InvoicePdfDocumentTest, SymbolsInTheAmountFont) {
  struct Case {
    const char* symbol;
    const char* shown;  // what a reader extracts; empty when only the file's soundness counts
  } cases[] = {{"₹", "₹12.50"}, {"zł", "zł12.50"}, {"₿", ""}, {"🙂", ""}, {"\xFF", ""}};
  // The last three symbols, among them a byte that is not valid UTF-8, only have to leave a
  // well-formed file. Each pass writes symbol.pdf again, so its checks must run before the next
  // one.
  for (const auto& c : cases) {
    InvoiceExportView v = test::hourly_invoice_view(1);
    v.subtotal = 12.5;
    v.config.currency_symbol = c.symbol;
    const fs::path pdf = write("symbol.pdf", render_invoice_pdf(v));
    EXPECT_EQ(test::run_tool({"qpdf", "--check", pdf.string()}).status, 0) << c.symbol;
    if (*c.shown) {
      EXPECT_THAT(text_of(pdf), HasSubstr(c.shown));
    }
  }
}

// The library cannot hold a text of 64 KiB in one string; such a line is cut, the document stays.
TEST_F(InvoicePdfDocumentTest, OverlongTextsAreCut) {
  InvoiceExportView v = test::hourly_invoice_view(1);
  // 70,000 characters exceed 65,536, and without a blank there is no place for ordinary wrapping
  // to break them.
  v.terms = std::string(70'000, 'x');
  v.bill_to_address_html = std::string(100'000, 'y') + "<br />After the long line";
  const fs::path pdf = write("long.pdf", render_invoice_pdf(v));
  EXPECT_EQ(test::run_tool({"qpdf", "--check", pdf.string()}).status, 0);
  const std::string text = text_of(pdf);
  // The address line behind the overlong one must survive, which shows that the cut ends with its
  // own line.
  EXPECT_NE(text.find("After the long line"), std::string::npos);
  EXPECT_NE(text.find("Payment terms"), std::string::npos);
}

TEST_F(InvoicePdfDocumentTest, OnePageInvoiceIsSmall) {
  const std::string bytes = render_invoice_pdf(test::hourly_invoice_view(5));
  // The limit is 40,960 bytes, while the whole font is more than 18 times that size.
  EXPECT_LT(bytes.size(), 40u * 1024) << "the whole font alone is " << resources::amount_font_ttf().size() << " bytes";
  // Pins the exact size of the built-in font; replacing that resource means changing this number
  // too.
  EXPECT_EQ(resources::amount_font_ttf().size(), 759'720u);
  // The line feed after the 1 matters: without it, 10 or 12 pages would match as well.
  EXPECT_THAT(test::run_tool({"pdfinfo", write("small.pdf", bytes).string()}).out,
              testing::ContainsRegex("Pages: +1\n"));
}

TEST_F(InvoicePdfDocumentTest, EveryPageOfALongInvoiceRenders) {
  const fs::path pdf = write("long.pdf", render_invoice_pdf(test::hourly_invoice_view(200)));
  EXPECT_EQ(test::run_tool({"qpdf", "--check", pdf.string()}).status, 0);
  const std::string info = test::run_tool({"pdfinfo", pdf.string()}).out;
  const auto at = info.find("Pages:");
  // Must stop the test: npos + 6 wraps round to 5, and the number would then be read from an
  // unrelated place.
  ASSERT_NE(at, std::string::npos);
  // Skips the six characters of "Pages:"; stoi passes over the blanks that follow and stops after
  // the digits.
  const int pages = std::stoi(info.substr(at + 6));
  EXPECT_GE(pages, 10);
  const fs::path prefix = env.path() / "page";
  // At 20 dpi an A4 page is only about 165 x 234 pixels, which keeps drawing every page cheap.
  // pdftoppm writes one PNG per page, each name starting with the prefix.
  EXPECT_EQ(test::run_tool({"pdftoppm", "-r", "20", "-png", pdf.string(), prefix.string()}).status, 0);
  int rendered = 0;
  // Counts every PNG in the directory, so this test must not put another one there.
  for (const auto& e : fs::directory_iterator(env.path())) rendered += e.path().extension() == ".png";
  EXPECT_EQ(rendered, pages);
  // Projects count from 0, so number 199 is the last of the 200 entries; finding it shows the tail
  // was not lost.
  EXPECT_NE(text_of(pdf).find("Week of 10 Mar - Project 199"), std::string::npos);
}

TEST_F(InvoicePdfDocumentTest, LogoKeepsItsTransparency) {
  InvoiceExportView v = test::hourly_invoice_view(1);
  // An alpha of 128 out of 255 is about half transparent, so the logo cannot be stored as plain
  // RGB alone.
  ASSERT_TRUE(core::write_file_direct(env.path() / "logo.png", test::make_png(600, 300, {20, 90, 200, 128})));
  // The blanks around the path are deliberate: the logo must load in spite of them.
  v.config.consultant_invoice_logo_path = "  " + (env.path() / "logo.png").string() + " ";
  const fs::path pdf = write("logo.pdf", render_invoice_pdf(v));
  EXPECT_EQ(test::run_tool({"qpdf", "--check", pdf.string()}).status, 0);
  const std::string images = test::run_tool({"pdfimages", "-list", pdf.string()}).out;
  // The logo keeps its pixel size, with the colours in one image and the alpha in a gray soft mask
  // of equal size.
  EXPECT_THAT(images, testing::ContainsRegex("image +600 +300 +rgb"));
  EXPECT_THAT(images, testing::ContainsRegex("smask +600 +300 +gray"));
  // An opaque logo needs no mask.
  ASSERT_TRUE(core::write_file_direct(env.path() / "logo.png", test::make_png(60, 30, {20, 90, 200, 255})));
  // The view still names the same path, so this rendering has to read the replaced file, not reuse
  // the first logo.
  const std::string opaque = test::run_tool({"pdfimages", "-list", write("o.pdf", render_invoice_pdf(v)).string()}).out;
  EXPECT_THAT(opaque, testing::ContainsRegex("image +60 +30 +rgb"));
  EXPECT_THAT(opaque, Not(HasSubstr("smask")));
}

TEST(InvoicePdfExport, WritesReplacesAndCounts) {
  test::TempEnv env;
  DataStore store;
  store.path = env.data_home() / "vellamorth" / "vellamorth_data.json";
  Client c;
  c.id = "acme";
  c.name = "Acme Corp.";
  c.active = true;
  store.data.clients.push_back(c);
  InvoiceRecord r;
  r.clientId = "acme";
  r.clientName = "Acme Corp.";
  r.month = "2024-03-01";
  r.billingModel = "retainerFlat";
  r.retainerFee = 1500;
  r.invoiceNumber = "INV-001";
  store.data.invoices.push_back(r);
  // The test does not create this directory; the export has to.
  const fs::path out = env.path() / "out";

  auto first = export_invoice_pdf(store, "acme", "2024-03-01", out.string());
  ASSERT_TRUE(first) << first.error();
  // The invoice number INV-001 appears in lower case in the file name.
  EXPECT_EQ(*first, (out / "vellamorth-invoice-inv-001.pdf").string());
  const auto size = fs::file_size(*first);
  auto second = export_invoice_pdf(store, "acme", "2024-03-01", out.string());
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(fs::file_size(*second), size);
  // Exactly one entry means the second export replaced the first and left no temporary file beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
  // Reads the store back from disk, so both increments must have been saved, not just made in
  // memory.
  EXPECT_EQ(DataStore::load_from(store.path).data.invoices.at(0).exportCount, 2u);
  EXPECT_EQ(test::run_tool({"qpdf", "--check", *second}).status, 0);
  EXPECT_THAT(test::run_tool({"pdftotext", *second, "-"}).out, HasSubstr("Monthly retainer fee for March 2024"));

  // Client and month must both match: here the month is wrong, in the next call the client.
  EXPECT_EQ(export_invoice_pdf(store, "acme", "2024-04-01", out.string()).error(), "Invoice not found");
  EXPECT_EQ(export_invoice_pdf(store, "other", "2024-03-01", out.string()).error(), "Invoice not found");
}

}  // namespace
}  // namespace vellamorth::retainer
