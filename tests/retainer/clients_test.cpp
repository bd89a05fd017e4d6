// Saving and deleting clients.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/clock.hpp"
#include "core/fs.hpp"
#include "fault_env.hpp"
#include "retainer/data_store.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// The refusal is compared with this text in full, so rewording the message in the store fails
// ModelsFeesAndWarningPercent.
constexpr const char* kFeeRequired = "Monthly retainer fee is required for retainer billing models";

// Counts from the clock's epoch, so a negative count is a moment before 1970: -86'400'000 is one
// day before it.
core::TimePoint at_ms(std::int64_t ms) { return core::TimePoint{milliseconds{ms}}; }

// Billing model and fee stay at their defaults, which save_client accepts, so a test sets only the
// fields it is about.
Client client(std::string id, std::string name = "Acme") {
  Client c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.active = true;
  return c;
}

// The order of the members matters: env is built first, so the private environment is in place
// when DataStore::load() runs, and it is destroyed last.
class ClientsTest : public testing::Test {
 protected:
  TempEnv env;
  core::ScopedClock clock{at_ms(1'767'225'600'123)};  // 2026-01-01T00:00:00.123Z
  DataStore store = DataStore::load();
  // Reads the file into a second store, so a check through it sees what was written and not what
  // store still holds in memory.
  DataStore reloaded() const { return DataStore::load_from(store.path); }
};

TEST_F(ClientsTest, SaveCleansEveryField) {
  Client in;
  in.id = "";
  in.name = "  Acme Corp\t";
  in.project = " ";
  // Entries are trimmed, blank ones dropped, and repeats dropped without regard to case, the first
  // spelling winning. The last two are the capital and small a-umlaut in UTF-8, so the folding
  // reaches beyond ASCII. Eight entries become three.
  in.projects = {"  Design ", "design", "", "   ", "Build", "DESIGN", "\xc3\x84rger", "\xc3\xa4rger"};
  in.invoiceTo = " a@example.com ";
  in.invoiceCc = " cc ";
  in.invoiceBcc = "\nbcc\n";
  in.billingContact = " Jane ";
  // Only the ends are trimmed; the line break inside the address has to survive.
  in.billingAddress = "  1 Main St\nSpringfield  \n";
  in.purchaseOrder = " PO-1 ";
  in.hourlyRate = -5;
  in.billingModel = "  retainer_plus_overage ";
  in.retainerFee = 1500;
  in.retainerHours = -1;
  in.rolloverHours = -0.5;
  // Unlike the negative rate and hours, which become 0, a negative percentage becomes 80.
  in.warningPercent = -5;
  in.active = false;

  auto r = store.save_client(in);
  ASSERT_TRUE(r) << r.error();
  Client want;
  // The digits are the fixture's clock in milliseconds, which is why the clock has to be pinned
  // before the save.
  want.id = "client-1767225600123";
  want.name = "Acme Corp";
  // The blank project takes the first entry of the cleaned list, so it is "Design" without the
  // spaces of the input.
  want.project = "Design";
  want.projects = {"Design", "Build", "\xc3\x84rger"};
  want.invoiceTo = "a@example.com";
  want.invoiceCc = "cc";
  want.invoiceBcc = "bcc";
  want.billingContact = "Jane";
  want.billingAddress = "1 Main St\nSpringfield";
  want.purchaseOrder = "PO-1";
  want.hourlyRate = 0;
  want.billingModel = "retainerPlusOverage";
  want.retainerFee = 1500;
  want.retainerHours = 0;
  want.rolloverHours = 0;
  want.warningPercent = 80;
  want.active = false;
  EXPECT_EQ(*r, want);
  EXPECT_EQ(reloaded().data.clients, std::vector<Client>{want});
}

TEST_F(ClientsTest, ProjectFallsBackToTheFirstProjectOnlyWhenEmpty) {
  Client a = client("a");
  a.project = " Main ";
  a.projects = {"Other"};
  EXPECT_EQ(store.save_client(a)->project, "Main");
  EXPECT_EQ(store.data.clients[0].projects, std::vector<std::string>{"Other"});  // not added
  // Here both the project and the list are empty, so there is nothing to fall back to.
  Client b = client("b");
  EXPECT_EQ(store.save_client(b)->project, "");
}

TEST_F(ClientsTest, ModelsFeesAndWarningPercent) {
  struct Case {
    const char* model;
    // Matters only for the two retainer models; the rows stored as hourly pass with 0. A fee can
    // be above zero and still be refused: 1e-17 is, 4.5e-16 is not.
    double fee;
    // Among the accepted rows 0 turns into 80, while 0.5 and 150 stay as given.
    double warning;
    bool ok;
    const char* stored_model;
    double stored_warning;
  } cases[] = {
      {"retainer_flat", 0, 50, false, "", 0},
      {"retainerPlusOverage", 1e-17, 50, false, "", 0},
      {"retainerFlat", 2.220446049250313e-16, 50, false, "", 0},  // at the epsilon: still zero
      {"retainerFlat", -100, 50, false, "", 0},
      {"retainerFlat", 4.5e-16, 50, true, "retainerFlat", 50},
      {"hourly", 0, 0, true, "hourly", 80},
      {"RetainerFlat", 0, 150, true, "hourly", 150},  // another spelling bills hourly, no fee needed
      {"", 0, 0.5, true, "hourly", 0.5},
  };
  for (const auto& c : cases) {
    Client in = client("c");
    in.billingModel = c.model;
    in.retainerFee = c.fee;
    in.warningPercent = c.warning;
    auto r = store.save_client(in);
    // An assertion, because the outcome decides whether error() or the stored client may be read
    // below.
    ASSERT_EQ(r.ok(), c.ok) << c.model << " " << c.fee;
    if (!c.ok) {
      EXPECT_EQ(r.error(), kFeeRequired);
      continue;
    }
    EXPECT_EQ(r->billingModel, c.stored_model);
    EXPECT_EQ(r->warningPercent, c.stored_warning);
  }
  // Refusals stored nothing; each accepted save replaced client "c".
  EXPECT_EQ(store.data.clients.size(), 1u);
}

TEST_F(ClientsTest, ARefusedSaveLeavesTheStoreAndTheFileAlone) {
  Client in = client("");
  in.billingModel = "retainerFlat";
  auto r = store.save_client(in);
  ASSERT_FALSE(r);
  EXPECT_TRUE(store.data.clients.empty());
  // The refusal comes before any write, so a store that was never saved still has no file.
  EXPECT_FALSE(fs::exists(store.path));
}

TEST_F(ClientsTest, IdsAreKeptOrGenerated) {
  // An id of nothing but white space counts as missing.
  EXPECT_EQ(store.save_client(client(" \t "))->id, "client-1767225600123");
  EXPECT_EQ(store.save_client(client(" x "))->id, " x ");  // untrimmed
  EXPECT_EQ(store.save_client(client("x"))->id, "x");      // a second client
  ASSERT_EQ(store.data.clients.size(), 3u);
}

TEST_F(ClientsTest, AGeneratedIdNeverReplacesAnExistingClient) {
  // Two saves within one millisecond, then the clock set back onto an id already given.
  const std::string a = store.save_client(client("", "A"))->id;
  // The clock still stands at ...123, which "A" holds, so the number is raised by one to ...124.
  const std::string b = store.save_client(client("", "B"))->id;
  clock.set(at_ms(1'767'225'600'122));
  // ...122 is earlier than both ids given so far, but free, so it is used as it is.
  const std::string c = store.save_client(client("", "C"))->id;
  // Starts at ...122 again and passes over ...122, ...123 and ...124, all taken, to reach ...125.
  const std::string d = store.save_client(client("", "D"))->id;
  EXPECT_EQ(a, "client-1767225600123");
  EXPECT_EQ(b, "client-1767225600124");
  EXPECT_EQ(c, "client-1767225600122");
  EXPECT_EQ(d, "client-1767225600125");
  EXPECT_EQ(store.data.clients.size(), 4u);
  // Before 1970 the count starts at 0.
  clock.set(at_ms(-86'400'000));
  EXPECT_EQ(store.save_client(client("", "E"))->id, "client-0");
  // The same step past a taken id applies here: 0 belongs to "E", so "F" gets 1.
  EXPECT_EQ(store.save_client(client("", "F"))->id, "client-1");
}

TEST_F(ClientsTest, SavingAnExistingIdReplacesItInPlace) {
  ASSERT_TRUE(store.save_client(client("a", "A")));
  ASSERT_TRUE(store.save_client(client("b", "B")));
  // Put straight into memory, since save_client would have replaced the first "b" and not added
  // another.
  store.data.clients.push_back(client("b", "second b"));  // from a hand-edited file
  // Only the first client with the id is replaced; the duplicate after it keeps its name and its
  // place.
  ASSERT_TRUE(store.save_client(client("b", "B2")));
  ASSERT_TRUE(store.save_client(client("a", "A2")));
  ASSERT_EQ(store.data.clients.size(), 3u);
  EXPECT_EQ(store.data.clients[0].name, "A2");
  EXPECT_EQ(store.data.clients[1].name, "B2");
  EXPECT_EQ(store.data.clients[2].name, "second b");
  EXPECT_EQ(store.get_clients(), store.data.clients);
}

TEST_F(ClientsTest, AFailedSaveReturnsTheErrorAndKeepsTheChangeInMemory) {
  fs::create_directories(store.path.parent_path());
  // The limit holds until the end of the test, so nothing below may rely on writing a file.
  test::FileSizeLimit full(0);  // no file can take a byte: the save fails at its first write
  auto r = store.save_client(client("a"));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("(os error "), std::string::npos);
  // Differs from a refused save, which leaves the list empty: here the client was added before the
  // write failed and is not taken out again.
  EXPECT_EQ(store.data.clients.size(), 1u);
}

// ---------------------------------------------------------------------------------------------

RowData row_of(std::string id, std::array<std::string, 7> days = {}) {
  RowData r;
  r.clientId = std::move(id);
  // The same on every row and the name of no client, so neither a match nor a name in a message
  // can come from it.
  r.clientName = "Name on the row";
  r.days = std::move(days);
  return r;
}

TEST_F(ClientsTest, DeleteIsRefusedWhileRowsNameTheClient) {
  struct Case {
    const char* what;
    // In "rows and weeks counted" client "a" has two rows in the first week and one in each of the
    // next two, so 4 rows in 3 weeks; the key that is no date counts too. The hours are 0.5 + 5 +
    // 10 + 1 - 1 + 0.04 = 15.54, shown as 15.5.
    std::vector<std::pair<std::string, std::vector<RowData>>> weeks;
    std::string id;
    std::string message;
  } cases[] = {
      {"one empty row",
       {{"2026-05-18", {row_of("a")}}},
       "a",
       "Cannot delete Acme: it has 1 archived row(s) across 1 week(s). Deactivate instead."},
      {"plain decimals",
       {{"2026-05-18", {row_of("a", {"1.5", "2", "", "", "", "", ""})}}},
       "a",
       "Cannot delete Acme: it has 1 archived row(s) across 1 week(s) and 3.5 recorded hours. Deactivate instead."},
      {"other forms count nothing here",
       {{"2026-05-18", {row_of("a", {"90m", "1h 30m", " 1", "1,5", "", "", ""})}}},
       "a",
       "Cannot delete Acme: it has 1 archived row(s) across 1 week(s). Deactivate instead."},
      {"rows and weeks counted",
       {{"2026-05-11", {row_of("a", {".5", "5.", "1e1", "+1", "-1", "", ""}), row_of("b"), row_of("a")}},
        {"2026-05-18", {row_of("a", {"0.04", "", "", "", "", "", ""})}},
        {"not a date", {row_of("a")}},
        {"2026-05-25", {row_of("b")}}},
       "a",
       "Cannot delete Acme: it has 4 archived row(s) across 3 week(s) and 15.5 recorded hours. Deactivate instead."},
      {"one decimal, rounded",
       {{"2026-05-18", {row_of("a", {"0.25", "0.01", "", "", "", "", ""})}}},
       "a",
       "Cannot delete Acme: it has 1 archived row(s) across 1 week(s) and 0.3 recorded hours. Deactivate instead."},
      {"negative hours give no suffix",
       {{"2026-05-18", {row_of("a", {"-3", "", "", "", "", "", ""})}}},
       "a",
       "Cannot delete Acme: it has 1 archived row(s) across 1 week(s). Deactivate instead."},
      {"an id only rows mention names itself",
       {{"2026-05-18", {row_of("ghost")}}},
       "ghost",
       "Cannot delete ghost: it has 1 archived row(s) across 1 week(s). Deactivate instead."},
  };
  for (const auto& c : cases) {
    // Clients and weeks are set afresh for each case, so no case sees the rows of the one before.
    store.data.clients = {client("a", "Acme"), client("b", "Beta")};
    store.data.weeks.clear();
    for (const auto& [k, rows] : c.weeks) store.data.weeks[k] = rows;
    const StoreData before = store.data;
    const Status s = store.delete_client(c.id);
    ASSERT_FALSE(s) << c.what;
    EXPECT_EQ(s.error(), c.message) << c.what;
    EXPECT_EQ(store.data, before) << c.what;
  }
  // None of the refused deletions above wrote the store.
  EXPECT_FALSE(fs::exists(store.path));
}

TEST_F(ClientsTest, DeleteMatchesRowsByIdAloneAndRemovesEveryClientOfTheId) {
  store.data.clients = {client("a", "Acme"), client("b", "Beta"), client("a", "Acme again")};
  RowData by_name = row_of("");
  by_name.clientName = "Acme";
  // None of these rows blocks the deletion: one has only the name, one belongs to "b", and " a"
  // with its space is a different id from "a".
  store.data.weeks["2026-05-18"] = {by_name, row_of("b"), row_of(" a")};
  ASSERT_TRUE(store.delete_client("a"));
  EXPECT_EQ(store.data.clients, std::vector<Client>{client("b", "Beta")});
  EXPECT_EQ(reloaded().data.clients, store.data.clients);
}

TEST_F(ClientsTest, DeletingAnUnknownIdSucceedsAndRewritesTheFile) {
  // Set in memory only, so the file checked below can come from nothing but the deletion.
  store.data.clients = {client("a")};
  ASSERT_TRUE(store.delete_client("nobody"));
  EXPECT_TRUE(fs::exists(store.path));
  EXPECT_EQ(reloaded().data.clients.size(), 1u);
}

}  // namespace
}  // namespace vellamorth::retainer
