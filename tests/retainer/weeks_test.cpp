// The store's operations on the rows of a week.
#include "retainer/weeks.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/fs.hpp"
#include "fault_env.hpp"
#include "retainer/data_store.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;

// The defaults leave notes and all seven days as empty texts, so row("c", "Acme", "A") equals a
// stored row that carries a client and a project but no notes or hours. The copy tests lean on
// this to spell out the blanked rows they expect.
RowData row(std::string id, std::string name, std::string project, std::string notes = {},
            std::array<std::string, 7> days = {}) {
  return RowData{std::move(id), std::move(name), std::move(project), std::move(notes), std::move(days)};
}

// Each test gets its own folders and a store loaded from them. env has to stay declared above
// store: members are built in declaration order, and load() looks for its file in the folders env
// sets up.
class WeeksTest : public testing::Test {
 protected:
  TempEnv env;
  DataStore store = DataStore::load();
  // The raw text of the file, for checks on its layout. The read is dereferenced unchecked, so
  // call it once a save has succeeded.
  std::string file_text() const { return *core::read_file(store.path); }
  // A second store read from the same path. Comparing with it shows what reached the disk, where
  // `store` would show what is in memory.
  DataStore reloaded() const { return DataStore::load_from(store.path); }
};

// Asking for an unknown week must not insert its key, as operator[] on the map would, and must not
// trigger a save.
TEST_F(WeeksTest, GetWeekOfAWeekNeverSavedIsEmptyAndStoresNothing) {
  EXPECT_TRUE(store.get_week("2026-05-18").empty());
  EXPECT_TRUE(store.data.weeks.empty());
  EXPECT_FALSE(fs::exists(store.path));
}

// A row goes when its id is empty and its name is blank once trimmed. The id itself is not
// trimmed, so " " counts as an id and keeps its row. Name, project and notes are trimmed; the day
// texts stay as typed, so " 1h " and "\t" come back unchanged.
TEST_F(WeeksTest, SetWeekKeepsRowsThatNameAClientAndTrimsTheirTexts) {
  const std::array<std::string, 7> days = {" 1h ", "", "2", "", "", "", "\t"};
  ASSERT_TRUE(store.set_week("2026-05-18", {
                                               row("", "  ", "Dropped project", "notes", {"8", "", "", "", "", "", ""}),
                                               row("", " Acme ", " Support ", " call ", days),
                                               row(" ", "", "Kept: an id of one blank"),
                                               row("client-1", "", ""),
                                           }));
  const std::vector<RowData> want = {row("", "Acme", "Support", "call", days), row(" ", "", "Kept: an id of one blank"),
                                     row("client-1", "", "")};
  EXPECT_EQ(store.get_week("2026-05-18"), want);
  EXPECT_EQ(reloaded().data.weeks.at("2026-05-18"), want);
}

// The second call leaves C alone, without A and B: rows are replaced, not merged. An empty list is
// stored as a week with no rows and does not remove the key.
TEST_F(WeeksTest, SetWeekReplacesTheWholeWeekAndKeepsAnEmptyWeek) {
  ASSERT_TRUE(store.set_week("2026-05-18", {row("c", "Acme", "A"), row("c", "Acme", "B")}));
  ASSERT_TRUE(store.set_week("2026-05-18", {row("c", "Acme", "C")}));
  EXPECT_EQ(store.get_week("2026-05-18"), std::vector<RowData>{row("c", "Acme", "C")});
  ASSERT_TRUE(store.set_week("2026-05-18", {}));
  EXPECT_TRUE(store.data.weeks.contains("2026-05-18"));
  EXPECT_NE(file_text().find("\"2026-05-18\": []"), std::string::npos);
}

// set_week neither parses nor trims the key: the blanks at both ends are still there after a
// reload.
TEST_F(WeeksTest, SetWeekTakesAnyKeyAsItCame) {
  ASSERT_TRUE(store.set_week(" not a date ", {row("c", "Acme", "A")}));
  EXPECT_EQ(reloaded().data.weeks.count(" not a date "), 1u);
}

TEST_F(WeeksTest, AFailedSaveKeepsTheChangeInMemory) {
  // The folder is made beforehand so that the save fails on writing the file and not on a missing
  // folder.
  fs::create_directories(store.path.parent_path());
  test::FileSizeLimit full(0);  // no file can take a byte: the save fails at its first write
  const Status s = store.set_week("2026-05-18", {row("c", "Acme", "A")});
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("(os error "), std::string::npos) << s.error();
  EXPECT_EQ(store.get_week("2026-05-18").size(), 1u);
  EXPECT_FALSE(fs::exists(store.path));
}

// Last week's key is the given one less seven days. Lines match on id, name and project; notes and
// hours do not count, so the first old row is taken as present although its notes differ. The
// other four are appended with blank notes and days, which makes five. They are compared with the
// rows the week had before the copy, so the repeated Build line does not stop its twin.
TEST_F(WeeksTest, CopyLastWeekAppendsTheLinesTheWeekLacks) {
  const std::array<std::string, 7> hours = {"1", "2", "", "", "", "", ""};
  store.data.weeks["2026-05-18"] = {row("client-1", "Acme", "Support", "mine", hours)};
  store.data.weeks["2026-05-11"] = {
      row("client-1", "Acme", "Support", "old notes", hours),
      row("client-1", "Acme", "Hosting", "old", hours),
      row("client-2", "Beta", "Build", "x", hours),
      row("client-2", "Beta", "Build", "y", hours),
      row("client-1", "acme", "Support"),  // lines compare case-sensitively
  };
  auto r = store.copy_last_week("2026-05-18");
  ASSERT_TRUE(r) << r.error();
  const std::vector<RowData> want = {
      row("client-1", "Acme", "Support", "mine", hours),
      row("client-1", "Acme", "Hosting"),
      row("client-2", "Beta", "Build"),
      row("client-2", "Beta", "Build"),  // a repeated line appends twice
      row("client-1", "acme", "Support"),
  };
  EXPECT_EQ(*r, want);
  EXPECT_EQ(store.get_week("2026-05-18"), want);
  EXPECT_EQ(reloaded().data.weeks.at("2026-05-18"), want);
  EXPECT_EQ(store.data.weeks.at("2026-05-11").size(), 5u);  // last week is only read
}

// The given key may lack its leading zero, but the week before is looked up under the padded form,
// "2026-05-11".
TEST_F(WeeksTest, CopyLastWeekReadsTheCanonicalKeySevenDaysBefore) {
  store.data.weeks["2026-05-11"] = {row("a", "A", "From the canonical key")};
  store.data.weeks["2026-5-11"] = {row("b", "B", "Not read: another key")};
  EXPECT_EQ(*store.copy_last_week("2026-5-18"), std::vector<RowData>{row("a", "A", "From the canonical key")});
  // Across a year's end and a leap day.
  store.data.weeks["2025-12-29"] = {row("c", "C", "Year")};
  // Five days back from 5 January is 31 December, two more make the 29th.
  EXPECT_EQ(store.copy_last_week("2026-01-05")->at(0).project, "Year");
  store.data.weeks["2024-02-26"] = {row("d", "D", "Leap")};
  // Four days back from 4 March is 29 February, three more make the 26th; without the leap day it
  // would be the 25th.
  EXPECT_EQ(store.copy_last_week("2024-03-04")->at(0).project, "Leap");
}

// Neither week has rows, yet the key is stored and the file written: at() would throw on the
// reloaded store otherwise.
TEST_F(WeeksTest, CopyLastWeekOfAnEmptyWeekStoresAndSavesAnEmptyList) {
  auto r = store.copy_last_week("2026-05-18");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  EXPECT_TRUE(reloaded().data.weeks.at("2026-05-18").empty());
}

// The returned list is the one put together before cleaning, while the stored week has lost its
// blank row and has " Acme " trimmed. A caller that shows the result can therefore differ from
// get_week.
TEST_F(WeeksTest, CopyLastWeekCleansTheWeekButReturnsTheRowsAsAssembled) {
  store.data.weeks["2026-05-18"] = {row("", " ", "blank row"), row("c", " Acme ", "P")};
  auto r = store.copy_last_week("2026-05-18");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::vector<RowData>{row("", " ", "blank row"), row("c", " Acme ", "P")}));
  EXPECT_EQ(store.get_week("2026-05-18"), std::vector<RowData>{row("c", "Acme", "P")});
}

// The key is parsed before anything is touched. The unclean rows under two of the bad keys would
// be dropped if cleaning ran first, so equality with `before` proves the order. Seven days before
// the last key falls in year -32768, below what std::chrono::year can hold.
TEST_F(WeeksTest, CopyLastWeekRefusesAKeyThatIsNotADateAndChangesNothing) {
  store.data.weeks["2026-13-01"] = {row("", "", "unclean, stays")};
  store.data.weeks["notes"] = {row("", "", "unclean, stays")};
  const StoreData before = store.data;
  struct Case {
    const char* key;
    const char* error;
  } cases[] = {
      {"2026-13-01", "input is out of range"},
      {"2026-05", "premature end of input"},
      {"notes", "input contains invalid characters"},
      {"2026-05-18x", "trailing input"},
      {"", "premature end of input"},
      {"-32767-01-03", "input is out of range"},  // no week before
  };
  for (const auto& c : cases) {
    auto r = store.copy_last_week(c.key);
    ASSERT_FALSE(r) << c.key;
    EXPECT_EQ(r.error(), c.error) << c.key;
  }
  EXPECT_EQ(store.data, before);
  EXPECT_FALSE(fs::exists(store.path));
}

// On a failed save the caller gets the error in place of the rows, but the copied row is already
// in the week in memory.
TEST_F(WeeksTest, CopyLastWeekReportsAFailedSaveWithTheChangeInMemory) {
  store.data.weeks["2026-05-11"] = {row("a", "A", "P")};
  fs::create_directories(store.path.parent_path());
  test::FileSizeLimit full(0);
  auto r = store.copy_last_week("2026-05-18");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("(os error "), std::string::npos);
  EXPECT_EQ(store.get_week("2026-05-18").size(), 1u);
}

}  // namespace
}  // namespace vellamorth::retainer
