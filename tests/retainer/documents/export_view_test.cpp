// The export view of one invoice and file-name parts.
#include "retainer/documents/export_view.hpp"

#include <gtest/gtest.h>

#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "retainer/documents/documents.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

using namespace std::chrono;

// Characters outside the kept set turn into one "-" each and runs are not merged, so " & " gives
// "---". Letters go to lower case and "_" stays. Dashes at both ends are cut last, which is why
// "...!?" ends as an empty name and the caller has to cope with that.
TEST(SafeFilename, Cases) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Acme Corp.", "acme-corp"},
      {"INV-001", "inv-001"},
      {"M\u00FCller & S\u00F6hne", "m-ller---s-hne"},  // one "-" per character, not per byte
      {"--a__b--", "a__b"},
      {"\U0001F600x\u20AC", "x"},
      {"...!?", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_filename(c.in), c.out) << c.in;
}

// The two months are ones whose German names differ (März, Dezember), so a label that followed the
// process locale would fail here.
TEST(MonthLabel, EnglishUnderAnyLocale) {
  VELLAMORTH_WITH_LOCALE(locale, "de_DE.UTF-8");
  EXPECT_EQ(month_label(sys_days{year{2024} / 3 / 1}), "March 2024");
  EXPECT_EQ(month_label(sys_days{year{2024} / 12 / 31}), "December 2024");
}

// The tests edit the store's data in place or save a changed Config, then build the view again and
// compare its fields. Members are constructed in declaration order, so env has to stay above
// store: it must be in place before DataStore::load() runs.
class ExportViewTest : public testing::Test {
 protected:
  TempEnv env;
  DataStore store = DataStore::load();

  // Most texts are padded with blanks or broken by empty lines so that trimming shows in the
  // results. The settings go through Config::save because invoice_export_view gets no config
  // argument and works from the saved one.
  void SetUp() override {
    Client c;
    c.id = "acme";
    c.name = "Acme Corp.";
    c.billingContact = "  Jane Doe ";
    c.billingAddress = "1 Main St\r\n\n  Springfield  \n";
    c.invoiceTo = " billing@acme.test ";
    c.purchaseOrder = " PO-9 ";
    c.hourlyRate = 999;  // the view takes the record's figures, not the client's terms
    c.billingModel = "hourly";
    c.active = false;  // an inactive client's invoice can still be viewed
    store.data.clients.push_back(c);
    store.data.invoices.push_back(record("2024-03-01"));
    Config cfg = Config::load();
    cfg.consultant_name = "  Sam Consultant ";
    cfg.consultant_address = "Road 2\nTown";
    cfg.invoice_terms = " Net 30 ";
    cfg.payment_instructions = "IBAN X\n\nBIC Y";
    cfg.tax_rate = 10;
    ASSERT_TRUE(Config::save(cfg));
  }

  // The figures agree with the 10 % tax of SetUp: 10 h * 95.5 = 955, plus 95.5 tax = 1050.5 due,
  // less 50.5 paid = 1000 open. Change one and the expectations of TextsAndAmounts change too.
  static InvoiceRecord record(std::string month) {
    InvoiceRecord r;
    r.clientId = "acme";
    r.clientName = " Acme (stored) ";
    r.month = std::move(month);
    r.usedHours = 10;
    r.hourlyRate = 95.5;
    r.billingModel = "hourly";
    r.amountDue = 1050.5;
    r.amountPaid = 50.5;
    r.invoiceNumber = " INV-007 ";
    return r;
  }

  // days[0] is the date in the week key and days[6] is six days later. The key is stored
  // unchecked, which lets a test add a week whose key is no date.
  void add_row(const std::string& week, std::string client, std::string project, std::array<std::string, 7> days,
               std::string notes = "") {
    RowData r;
    r.clientId = std::move(client);
    r.clientName = "Acme Corp.";
    r.project = std::move(project);
    r.notes = std::move(notes);
    r.days = std::move(days);
    store.data.weeks[week].push_back(std::move(r));
  }

  // A failed view is recorded as a test failure and replaced by an empty one, so the caller's
  // checks go on without dereferencing an error. Tests that expect an error call
  // invoice_export_view directly.
  InvoiceExportView view(std::string_view month = "2024-03-01") {
    auto v = invoice_export_view(store, "acme", month);
    EXPECT_TRUE(v) << v.error();
    return v ? *v : InvoiceExportView{};
  }
};

TEST_F(ExportViewTest, TextsAndAmounts) {
  const auto v = view();
  EXPECT_EQ(v.month_label, "March 2024");
  EXPECT_EQ(v.invoice_number, "INV-007");
  EXPECT_EQ(v.billing_model, "hourly");
  EXPECT_EQ(v.terms, "Net 30");
  EXPECT_EQ(v.sender_name, "Sam Consultant");
  EXPECT_EQ(v.sender_address_html, "Road 2<br />Town");
  EXPECT_EQ(v.bill_to_name, "Jane Doe");
  EXPECT_EQ(v.bill_to_address_html, "1 Main St<br />Springfield");
  EXPECT_EQ(v.invoice_to, "billing@acme.test");
  EXPECT_EQ(v.purchase_order, "PO-9");
  EXPECT_EQ(v.payment_instructions_html, "IBAN X<br />BIC Y");
  EXPECT_EQ(v.subtotal, 955);
  EXPECT_DOUBLE_EQ(v.tax_amount, 95.5);
  EXPECT_DOUBLE_EQ(v.total, 1050.5);
  EXPECT_EQ(v.balance_due, 1000);
  // The record is carried along unchanged: its number is still " INV-007 " with the blanks, while
  // v.invoice_number is the trimmed text to show.
  EXPECT_EQ(v.invoice, store.data.invoices[0]);
  EXPECT_EQ(v.config, Config::load());
}

TEST_F(ExportViewTest, Fallbacks) {
  store.data.invoices[0].invoiceNumber = " ";
  // Paid 5000 against a total of 1050.5 would leave -3949.5; an overpaid invoice shows a balance
  // of 0 instead.
  store.data.invoices[0].amountPaid = 5000;
  store.data.clients[0].billingContact = "\t";
  Config cfg = Config::load();
  cfg.consultant_name = "";
  cfg.invoice_terms = "";
  cfg.consultant_address = " \n ";
  ASSERT_TRUE(Config::save(cfg));
  const auto v = view();
  // The substitute number is the digits of year and month plus safe_filename of the client's
  // current name. The name stored in the record would have given "acme--stored".
  EXPECT_EQ(v.invoice_number, "202403-acme-corp");
  EXPECT_EQ(v.bill_to_name, " Acme (stored) ");  // the record's name as stored
  EXPECT_EQ(v.sender_name, "Vellamorth");
  // An empty terms setting is normalised on load; the view never shows an empty one.
  EXPECT_FALSE(v.terms.empty());
  EXPECT_EQ(v.sender_address_html, "");
  EXPECT_EQ(v.balance_due, 0);
}

// Negative or NaN fees, rates and hours count as 0, and the tax rate is held between 0 and 100.
// Overage is charged on overageHours and not on the used hours: 2000 + 10 * 100 = 3000, although
// 50 hours were used.
TEST_F(ExportViewTest, SubtotalAndTaxByModel) {
  struct Case {
    const char* model;
    double fee, rate, used, overage, tax;
    double subtotal, tax_amount;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"retainerFlat", 2000, 100, 50, 10, 0, 2000, 0},
      {"retainer_flat", -5, 100, 50, 10, 0, 0, 0},
      {"retainerPlusOverage", 2000, 100, 50, 10, 0, 3000, 0},
      {"retainerPlusOverage", 2000, -100, 50, 10, 0, 2000, 0},
      {"retainerPlusOverage", nan, 100, 0, nan, 0, 0, 0},
      {"hourly", 2000, 95.5, 10, 0, 120, 955, 955},  // tax above 100 takes the whole subtotal
      {"hourly", 0, 100, 2, 0, -5, 200, 0},
      {"weekly", 0, 100, 2, 0, 50, 200, 100},  // an unknown model bills hourly
  };
  for (const auto& c : cases) {
    // One record serves all cases, so every field that enters the subtotal is set again on each
    // pass; a field left out would keep the value of the case before.
    auto& r = store.data.invoices[0];
    r.billingModel = c.model;
    r.retainerFee = c.fee;
    r.hourlyRate = c.rate;
    r.usedHours = c.used;
    r.overageHours = c.overage;
    Config cfg = Config::load();
    cfg.tax_rate = c.tax;
    ASSERT_TRUE(Config::save(cfg));
    const auto v = view();
    // An exact comparison also catches a NaN that gets through, since NaN equals nothing, itself
    // included.
    EXPECT_EQ(v.subtotal, c.subtotal) << c.model;
    EXPECT_EQ(v.tax_amount, c.tax_amount) << c.model;
    EXPECT_EQ(v.total, c.subtotal + c.tax_amount) << c.model;
  }
}

// A month may be "YYYY-MM" or a full date, whose day does not matter, with blanks around it.
// "2024-13" and "March" match a record, so the lookup succeeds and the error comes from reading
// the month.
TEST_F(ExportViewTest, MonthTexts) {
  store.data.invoices = {record("2024-03"), record(" 2024-04 "), record("2024-05-17"), record("2024-13"),
                         record("March")};
  EXPECT_EQ(view("2024-03").month_label, "March 2024");
  EXPECT_EQ(view(" 2024-04 ").month_label, "April 2024");
  EXPECT_EQ(view("2024-05-17").month_label, "May 2024");
  EXPECT_EQ(invoice_export_view(store, "acme", "2024-13").error(), "Invalid invoice month");
  EXPECT_EQ(invoice_export_view(store, "acme", "March").error(), "Invalid invoice month");
}

// The invoice is looked up first, then the client, and the month is read last. The final case has
// both a missing client and a bad month, and the client is the one reported.
TEST_F(ExportViewTest, ErrorsInOrder) {
  EXPECT_EQ(invoice_export_view(store, "acme", "2024-03-02").error(), "Invoice not found");
  EXPECT_EQ(invoice_export_view(store, "ACME", "2024-03-01").error(), "Invoice not found");  // exact ids
  store.data.clients.clear();
  EXPECT_EQ(invoice_export_view(store, "acme", "2024-03-01").error(), "Client not found");
  store.data.invoices[0].month = "2024-13";
  EXPECT_EQ(invoice_export_view(store, "acme", "2024-13").error(), "Client not found");
}

TEST_F(ExportViewTest, WorkLinesOfTheMonthInDateOrder) {
  // A week from 2024-02-26 contributes 1 to 3 March only.
  add_row("2024-02-26", "acme", "Spill", {"8", "8", "8", "8", "1", "2", "3"});
  // From Monday 4 March on: "0", an empty cell, "-1" and "abc" give no line, "90m" on the 7th and
  // "1h 30m" on the 9th are 1.5 hours each, and "2" falls on the 10th.
  add_row("2024-03-04", "acme", "Web", {"0", "", "-1", "90m", "abc", "1h 30m", "2"}, "n1");
  add_row("2024-03-04", "acme", "Ops", {"", "", "", "1", "", "", ""});
  add_row("2024-03-04", "other", "Theirs", {"5", "5", "5", "5", "5", "5", "5"});
  add_row("2024-03-25", "acme", "End", {"", "", "", "", "", "", "4"});  // 31 March
  add_row("2024-04-01", "acme", "April", {"9", "", "", "", "", "", ""});
  add_row("not a date", "acme", "Bad", {"9", "9", "9", "9", "9", "9", "9"});
  const auto lines = view().work_lines;
  struct Expect {
    const char* date;
    const char* project;
    double hours;
  };
  const Expect expect[] = {
      {"2024-03-01", "Spill", 1}, {"2024-03-02", "Spill", 2}, {"2024-03-03", "Spill", 3},
      {"2024-03-07", "Web", 1.5}, {"2024-03-07", "Ops", 1},  // same day: row order
      {"2024-03-09", "Web", 1.5}, {"2024-03-10", "Web", 2},   {"2024-03-31", "End", 4},
  };
  // The loop indexes both lists, so a wrong count has to end the test here.
  ASSERT_EQ(lines.size(), std::size(expect));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(core::format_date(lines[i].date), expect[i].date) << i;
    EXPECT_EQ(lines[i].project, expect[i].project) << i;
    EXPECT_EQ(lines[i].hours, expect[i].hours) << i;
  }
  // Notes belong to the row, and the line made from one of its days carries them.
  EXPECT_EQ(lines[3].notes, "n1");
}

}  // namespace
}  // namespace vellamorth::retainer
