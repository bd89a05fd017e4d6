// The monthly invoices: amounts, synchronisation, numbering, status, re-numbering, export marks.
#include "retainer/invoices.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "core/clock.hpp"
#include "core/fs.hpp"
#include "fault_env.hpp"
#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Checks the invoice arithmetic and the numbering as free functions, then the same rules through a
// DataStore holding clients, week rows and invoice records. The store tests mostly run in one
// pattern: the fixture supplies hours and settings, sync() creates or refreshes the records of a
// month, a status, lock or export call changes one of them, and a further sync() shows what
// survives. The counter for new numbers is kept in the saved settings, not in the store, so the
// tests read it back with Config::load(). Records exist only after a first sync(), which is why
// those tests begin with one.
Client make_client(std::string id, std::string model, double rate, double fee, double included, bool active = true) {
  Client c;
  c.id = std::move(id);
  c.name = "Name of " + c.id;
  c.billingModel = std::move(model);
  c.hourlyRate = rate;
  c.retainerFee = fee;
  c.retainerHours = included;
  c.warningPercent = 80;
  c.active = active;
  return c;
}

TEST(InvoiceFigures, WorkedAmounts) {
  struct Case {
    const char* what;
    Client client;
    double used, included, tax;
    double overage, amount_due;
  };
  // In the first row 45 used hours less 40 included leave 5 over; 5 x 100 plus the fee of 2000 is
  // 2500, and 10% tax makes 2750. The hourly row ignores its fee of 999: 10 x 150 = 1500. A tax of
  // 250 is cut to 100, which doubles 10 to 20. In the last row 1e308 x 1e308 is beyond a double,
  // and 0 is stored instead of infinity.
  const Case cases[] = {
      {"retainer plus overage", make_client("a", "retainerPlusOverage", 100, 2000, 40), 45, 40, 10, 5, 2750},
      {"flat fee with tax and no hours", make_client("b", "retainer_flat", 100, 1000, 0), 0, 0, 20, 0, 1200},
      {"hourly", make_client("c", "hourly", 150, 999, 0), 10, 0, 0, 10, 1500},
      {"unknown model bills hourly", make_client("d", "Weekly", 50, 0, 0), 2, 0, 0, 2, 100},
      {"negative rate bills nothing", make_client("e", "hourly", -5, 0, 0), 10, 0, 0, 10, 0},
      {"negative fee counts as none", make_client("f", "retainerFlat", 0, -300, 0), 0, 0, 0, 0, 0},
      {"tax above 100 counts as 100", make_client("g", "hourly", 10, 0, 0), 1, 0, 250, 1, 20},
      {"tax below 0 counts as 0", make_client("h", "hourly", 10, 0, 0), 1, 0, -5, 1, 10},
      {"overflow stores 0", make_client("i", "hourly", 1e308, 0, 0), 1e308, 0, 0, 1e308, 0},
  };
  for (const auto& c : cases) {
    auto f = invoice_figures(&c.client, c.used, c.included, c.tax);
    EXPECT_EQ(f.overage, c.overage) << c.what;
    EXPECT_EQ(f.amount_due, c.amount_due) << c.what;
    EXPECT_EQ(f.rate, c.client.hourlyRate) << c.what;  // copied as stored, negative included
  }
  // A null client is accepted and treated as hourly with nothing due, even with 3 hours used.
  auto none = invoice_figures(nullptr, 3, 0, 0);
  EXPECT_EQ(none.model, "hourly");
  EXPECT_EQ(none.amount_due, 0);
}

TEST(InvoiceNumbers, CounterAndPrefix) {
  struct Case {
    const char* prefix;
    std::uint32_t next;
    const char* number;
    std::uint32_t after;
  };
  // A counter of 0 is taken as 1, so the next value is 2. Numbers are padded to three digits and
  // longer ones stay whole. The space and the "!" drop out of the prefix, and an empty prefix
  // becomes INV. At the largest 32-bit value the counter stays where it is instead of wrapping to
  // 0.
  const Case cases[] = {
      {"INV", 0, "INV-001", 2},
      {"INV", 1, "INV-001", 2},
      {"INV", 42, "INV-042", 43},
      {"INV", 1000, "INV-1000", 1001},
      {"ab c!", 1, "abc-001", 2},
      {"", 7, "INV-007", 8},
      {"INV", 4294967295u, "INV-4294967295", 4294967295u},
  };
  for (const auto& c : cases) {
    Config cfg = default_config();
    cfg.invoice_number_prefix = c.prefix;
    cfg.next_invoice_number = c.next;
    EXPECT_EQ(assign_invoice_number(cfg), c.number);
    EXPECT_EQ(cfg.next_invoice_number, c.after);
  }
}

class InvoiceStoreTest : public testing::Test {
 protected:
  // Members are built in the order written, so the temporary environment has to come before the
  // store, whose initialiser already calls load(). The clock is held at 09:00 on 20 May 2026,
  // which gives the timestamps compared below.
  TempEnv env;
  core::ScopedClock clock{sys_days{year{2026} / 5 / 20} + hours{9}};
  DataStore store = DataStore::load();

  void SetUp() override {
    // Two of the three clients get a record: "hourly" owes 5 x 100 = 500, and "flat" owes its fee
    // of 1000 without any hours. "idle" is inactive and has no hours.
    store.data.clients = {make_client("hourly", "hourly", 100, 0, 0), make_client("flat", "retainerFlat", 0, 1000, 10),
                          make_client("idle", "hourly", 100, 0, 0, false)};
    set_hours("hourly", "5");
    set_config([](Config& c) {
      c.tax_rate = 0;
      c.next_invoice_number = 1;
    });
  }

  // Hours of one client on Monday 2026-05-11.
  void set_hours(const std::string& client, const std::string& cell) {
    auto rows = store.get_week("2026-05-11");
    // The client's old row goes first, so repeated calls leave one row for it, and an empty cell
    // clears its hours. The rows of other clients stay in the list, because the whole week is
    // handed back to set_week.
    std::erase_if(rows, [&](const RowData& r) { return r.clientId == client; });
    if (!cell.empty()) {
      RowData r;
      r.clientId = client;
      r.clientName = client;
      r.days[0] = cell;
      rows.push_back(r);
    }
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(store.set_week("2026-05-11", rows));
  }
  template <class F>
  void set_config(F f) {
    // Starting from the saved settings keeps the values that f does not touch, such as a counter
    // already moved on.
    Config c = Config::load();
    f(c);
    ASSERT_TRUE(Config::save(c));
  }
  std::vector<InvoiceRecord> sync(const char* reference = "2026-05-15") {
    auto r = store.sync_monthly_invoices(reference);
    // ASSERT works only in functions returning void, so a failure is recorded with EXPECT and an
    // empty list is returned.
    EXPECT_TRUE(r) << r.error();
    return r ? *r : std::vector<InvoiceRecord>{};
  }
  // Null when the client has no record for May 2026. The pointer leads into store.data.invoices
  // and may dangle once that vector changes, so look the record up again after a sync().
  InvoiceRecord* record(const std::string& client) {
    for (auto& r : store.data.invoices)
      if (r.clientId == client && r.month == "2026-05-01") return &r;
    return nullptr;
  }
};

TEST_F(InvoiceStoreTest, CreatesNumbersAndRefreshesWithoutSpendingNumbers) {
  auto first = sync();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].clientId, "hourly");
  EXPECT_EQ(first[0].invoiceNumber, "INV-001");
  EXPECT_EQ(first[0].amountDue, 500);
  EXPECT_EQ(first[0].status, "unpaid");
  EXPECT_EQ(first[0].updatedAt, "2026-05-20T09:00:00+00:00");
  EXPECT_FALSE(first[0].sentAt || first[0].paidAt || first[0].lastExportedAt);
  EXPECT_EQ(first[1].clientId, "flat");
  EXPECT_EQ(first[1].invoiceNumber, "INV-002");
  EXPECT_EQ(first[1].amountDue, 1000);
  EXPECT_EQ(first[1].includedHours, 10);
  // Two records took 1 and 2, so the counter stands at 3.
  EXPECT_EQ(Config::load().next_invoice_number, 3u);

  // The second run uses another day of the same month, five minutes later: it finds the same
  // records, so only updatedAt moves and no number is spent.
  clock.advance(minutes{5});
  auto second = sync("2026-05-31");
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].invoiceNumber, "INV-001");
  EXPECT_EQ(second[1].invoiceNumber, "INV-002");
  EXPECT_EQ(second[0].updatedAt, "2026-05-20T09:05:00+00:00");
  EXPECT_EQ(Config::load().next_invoice_number, 3u);
  EXPECT_EQ(DataStore::load().data.invoices, store.data.invoices);  // the data file is written
}

TEST_F(InvoiceStoreTest, StatusFollowsPaymentsWhileUnlocked) {
  sync();
  auto paid = store.set_invoice_status("hourly", "2026-05-01", "paid", 500.0, std::nullopt, std::nullopt);
  ASSERT_TRUE(paid);
  EXPECT_EQ(sync()[0].status, "paid");
  // Six hours make 600 due against the 500 paid.
  set_hours("hourly", "6");
  EXPECT_EQ(sync()[0].status, "unpaid");  // the amount due rose above the payment

  // "paid" without an amount reverts at the next synchronisation.
  ASSERT_TRUE(store.set_invoice_status("flat", "2026-05-01", "paid", std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(record("flat")->status, "paid");
  EXPECT_EQ(sync()[1].status, "unpaid");
}

TEST_F(InvoiceStoreTest, EmptyMonthRemovesOnlyUnlockedUnpaidRecords) {
  // These two clients bring the numbers spent to four. Each gets one hour, so 100 is due from
  // each.
  store.data.clients.push_back(make_client("locked", "hourly", 100, 0, 0));
  store.data.clients.push_back(make_client("prepaid", "hourly", 100, 0, 0));
  set_hours("locked", "1");
  set_hours("prepaid", "1");
  sync();
  ASSERT_TRUE(store.set_invoice_status("locked", "2026-05-01", "unpaid", std::nullopt, true, std::nullopt));
  ASSERT_TRUE(store.set_invoice_status("prepaid", "2026-05-01", "unpaid", 20.0, std::nullopt, std::nullopt));
  for (const char* c : {"hourly", "locked", "prepaid"}) set_hours(c, "");
  auto month = sync();
  // The three left are "flat", whose fee needs no hours, "locked", and "prepaid", which is held by
  // its payment of 20 although it is not locked.
  ASSERT_EQ(month.size(), 3u);
  EXPECT_EQ(record("hourly"), nullptr);
  EXPECT_EQ(record("locked")->amountDue, 100);  // frozen figures
  // With its hours gone, a partly paid record keeps its last amount and is not recalculated to 0.
  EXPECT_EQ(record("prepaid")->amountDue, 100);
  EXPECT_EQ(record("prepaid")->amountPaid, 20);

  // Hours again: a new record with a new number.
  set_hours("hourly", "2");
  sync();
  // The number of the removed record is not given out again: INV-001 to INV-004 are spent, so the
  // new record takes the fifth.
  EXPECT_EQ(record("hourly")->invoiceNumber, "INV-005");
}

// Hours that add up to infinity are no empty month: the record stays with its number, sent date
// and export marks, and only its stored amounts are 0; a month with such hours gets its record.
TEST_F(InvoiceStoreTest, HoursBeyondTheRangeOfNumbersKeepTheRecordWithZeroAmounts) {
  sync();
  ASSERT_TRUE(
      store.set_invoice_status("hourly", "2026-05-01", "sent", std::nullopt, std::nullopt, std::string("2026-05-19")));
  ASSERT_TRUE(store.mark_invoice_exported("hourly", "2026-05-01"));
  // This is a copy, not a pointer, because the next sync() changes the stored record and the old
  // values are needed for comparison.
  const InvoiceRecord before = *record("hourly");
  auto rows = store.get_week("2026-05-11");
  // Each cell is finite on its own, but 1e308 + 1e308 is above the largest double, about 1.8e308,
  // so the sum is infinite.
  for (auto& r : rows)
    if (r.clientId == "hourly") r.days = {"1e308", "1e308", "", "", "", "", ""};
  ASSERT_TRUE(store.set_week("2026-05-11", rows));
  store.data.clients.push_back(make_client("new", "hourly", 100, 0, 0));
  RowData fresh;
  fresh.clientId = "new";
  fresh.days = {"1e308", "1e308", "", "", "", "", ""};
  rows.push_back(fresh);
  ASSERT_TRUE(store.set_week("2026-05-11", rows));

  sync();
  const InvoiceRecord* kept = record("hourly");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->invoiceNumber, before.invoiceNumber);
  EXPECT_EQ(kept->sentAt, before.sentAt);
  EXPECT_EQ(kept->exportCount, before.exportCount);
  EXPECT_EQ(kept->lastExportedAt, before.lastExportedAt);
  EXPECT_EQ(kept->usedHours, 0);
  EXPECT_EQ(kept->amountDue, 0);
  ASSERT_NE(record("new"), nullptr);
  EXPECT_EQ(record("new")->amountDue, 0);
  // A record with zero amounts still spends a number; "hourly" and "flat" hold the first two.
  EXPECT_EQ(record("new")->invoiceNumber, "INV-003");
}

TEST_F(InvoiceStoreTest, LockedRecordFollowsOnlyTheClientName) {
  sync();
  ASSERT_TRUE(store.set_invoice_status("hourly", "2026-05-01", "sent", std::nullopt, true, std::nullopt));
  store.data.clients[0].name = "Renamed";
  // Without the lock, 8 hours would make 800. The lock holds the amount at 500 and the status at
  // "sent", while the new name still comes through.
  set_hours("hourly", "8");
  auto month = sync();
  EXPECT_EQ(month[0].clientName, "Renamed");
  EXPECT_EQ(month[0].amountDue, 500);
  EXPECT_EQ(month[0].status, "sent");
}

TEST_F(InvoiceStoreTest, ReplyKeepsRecordsOfInactiveClients) {
  sync();
  // The client is switched off after its record was made, so the next sync() must still return
  // that record.
  store.data.clients[1].active = false;
  auto month = sync();
  ASSERT_EQ(month.size(), 2u);
  EXPECT_EQ(month[1].clientId, "flat");
}

TEST_F(InvoiceStoreTest, InvalidReferenceTouchesNothing) {
  const auto before = store.data;
  // The reference has to be a real calendar date in year-month-day form with nothing after it: 30
  // February, an empty text, a trailing letter and the day-first form are all refused.
  for (const char* ref : {"2024-02-30", "", "2024-02-15x", "15.02.2024"}) {
    auto r = store.sync_monthly_invoices(ref);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Invalid reference date");
  }
  EXPECT_EQ(store.data, before);
  EXPECT_EQ(Config::load().next_invoice_number, 1u);
  auto feb = sync("2024-02-15");  // only the flat fee bills a month without hours
  ASSERT_EQ(feb.size(), 1u);
  EXPECT_EQ(feb[0].month, "2024-02-01");
  EXPECT_EQ(feb[0].clientId, "flat");
}

TEST_F(InvoiceStoreTest, FailedSettingsSaveSpendsNoNumberAndChangesNothing) {
  const auto before = store.data;
  {
    test::FileSizeLimit full(0);  // the settings file, written first, cannot be written
    auto r = store.sync_monthly_invoices("2026-05-15");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "File too large (os error 27)");
  }
  EXPECT_EQ(store.data, before);
  EXPECT_EQ(Config::load().next_invoice_number, 1u);
  // The size limit ended with its block, so this attempt can save. It gets the first number, which
  // shows that the failed one left no gap.
  EXPECT_EQ(sync()[0].invoiceNumber, "INV-001");
}

TEST_F(InvoiceStoreTest, SetInvoiceStatus) {
  sync();
  // The month is compared exactly, so the trailing space is enough to find no record.
  auto missing = store.set_invoice_status("hourly", "2026-05-01 ", "paid", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Invoice not found");

  clock.advance(seconds{1});
  auto r = store.set_invoice_status("hourly", "2026-05-01", "paid", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(r);
  // "paid" without an amount stamps the payment time but leaves amountPaid at 0.
  EXPECT_EQ(r->paidAt, "2026-05-20T09:00:01+00:00");
  EXPECT_EQ(r->updatedAt, "2026-05-20T09:00:01+00:00");
  EXPECT_FALSE(r->locked);
  EXPECT_EQ(r->amountPaid, 0);

  // A negative payment is stored as 0, the sent date is kept with its spaces, and going back to
  // "unpaid" clears paidAt.
  r = store.set_invoice_status("hourly", "2026-05-01", "unpaid", -20.0, true, " 2024-05-31 ");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->amountPaid, 0);
  EXPECT_TRUE(r->locked);
  EXPECT_EQ(r->sentAt, " 2024-05-31 ");
  EXPECT_FALSE(r->paidAt);

  // A blank sent date removes the stored one.
  r = store.set_invoice_status("hourly", "2026-05-01", "unpaid", std::nullopt, false, "   ");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->sentAt);
  EXPECT_FALSE(r->locked);
  // Loading the data again shows that the status changes reached the file, not just the store in
  // memory.
  EXPECT_EQ(DataStore::load().data.invoices, store.data.invoices);
}

TEST_F(InvoiceStoreTest, ReassignInvoiceNumber) {
  sync();
  auto missing = store.reassign_invoice_number("hourly", "2026-06-01");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Invoice not found");
  EXPECT_EQ(Config::load().next_invoice_number, 3u);

  // The lock freezes the figures but not the number: the locked record still moves from INV-001 to
  // INV-003.
  ASSERT_TRUE(store.set_invoice_status("hourly", "2026-05-01", "unpaid", std::nullopt, true, std::nullopt));
  auto r = store.reassign_invoice_number("hourly", "2026-05-01");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->invoiceNumber, "INV-003");
  EXPECT_EQ(Config::load().next_invoice_number, 4u);

  {
    test::FileSizeLimit full(0);  // the settings file, written first, cannot be written
    auto failed = store.reassign_invoice_number("hourly", "2026-05-01");
    ASSERT_FALSE(failed);
  }
  EXPECT_EQ(record("hourly")->invoiceNumber, "INV-003");  // the number is not taken
  EXPECT_EQ(Config::load().next_invoice_number, 4u);
}

TEST_F(InvoiceStoreTest, ExportMarksAndMonths) {
  sync();
  ASSERT_TRUE(store.mark_invoice_exported("hourly", "2026-05-01"));
  ASSERT_TRUE(store.mark_invoice_exported("hourly", "2026-05-01"));
  EXPECT_EQ(record("hourly")->exportCount, 2u);
  EXPECT_EQ(record("hourly")->lastExportedAt, "2026-05-20T09:00:00+00:00");
  // At its largest value the export count stays put instead of wrapping to 0.
  record("flat")->exportCount = std::numeric_limits<std::uint32_t>::max();
  ASSERT_TRUE(store.mark_invoice_exported("flat", "2026-05-01"));
  EXPECT_EQ(record("flat")->exportCount, std::numeric_limits<std::uint32_t>::max());
  // Marking a client without a record counts as success, unlike the status and number calls, which
  // report "Invoice not found".
  EXPECT_TRUE(store.mark_invoice_exported("nobody", "2026-05-01"));

  store.data.invoices.clear();
  // Months come back without duplicates and sorted as text, not as dates: the empty one is first,
  // and "2024-9-01" follows "2024-10-01" because "9" sorts after "1".
  for (const char* m : {"2024-10-01", "2024-02-01", "2024-10-01", "2024-9-01", ""})
    store.data.invoices.emplace_back().month = m;
  EXPECT_THAT(store.invoice_months(), testing::ElementsAre("", "2024-02-01", "2024-10-01", "2024-9-01"));
}

}  // namespace
}  // namespace vellamorth::retainer
