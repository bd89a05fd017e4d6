// Loading and saving the data file.
#include "retainer/data_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../bench/heavy_store.hpp"
#include "core/clock.hpp"
#include "core/fs.hpp"
#include "core/json_fast.hpp"
#include "fault_env.hpp"
#include "test_env.hpp"

namespace vellamorth::retainer {
namespace {

namespace fs = std::filesystem;

class DataStoreTest : public testing::Test {
 protected:
  TempEnv env;
  fs::path dir() const { return env.data_home() / "vellamorth"; }
  fs::path file() const { return dir() / "vellamorth_data.json"; }
  void write(const std::string& text) {
    fs::create_directories(dir());
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::string contents(const fs::path& p) const { return *core::read_file(p); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<fs::path> set_aside_files() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir()))
      if (e.path().filename().string().starts_with("vellamorth_data.json.unreadable-")) out.push_back(e.path());
    return out;
  }
};

TEST_F(DataStoreTest, NoFolderNoFileGivesEmptyStoreAndFirstSaveCreatesIt) {
  auto store = DataStore::load();
  EXPECT_TRUE(fs::is_directory(dir()));
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(store.path, file());
  EXPECT_EQ(store.data, StoreData{});
  ASSERT_TRUE(store.save());
  EXPECT_EQ(contents(file()), "{\n  \"clients\": [],\n  \"weeks\": {},\n  \"invoices\": []\n}");
  EXPECT_THAT(names(), testing::ElementsAre("vellamorth_data.json"));
}

// A text editor may save the file with a byte-order mark before the value: it loads as usual and
// is not set aside; a mark anywhere else is an unusable file.
TEST_F(DataStoreTest, AByteOrderMarkBeforeTheValueIsPassedOver) {
  const std::string text = R"({"clients": [{"id": "c1", "name": "Acme"}], "weeks": {"2026-05-18": []}})";
  write("\xEF\xBB\xBF" + text);
  auto store = DataStore::load();
  EXPECT_FALSE(store.has_unreadable_file());
  ASSERT_EQ(store.data.clients.size(), 1u);
  EXPECT_EQ(store.data.clients[0].name, "Acme");
  EXPECT_EQ(store.data, *read_store_data(text));

  write(" \xEF\xBB\xBF" + text);
  EXPECT_TRUE(DataStore::load().has_unreadable_file());
  EXPECT_EQ(read_store_data("\xEF\xBB\xBF\xEF\xBB\xBF{}").error(), "expected ident at line 1 column 4");
}

TEST_F(DataStoreTest, WithoutDataHomeTheHomeFolderIsUsed) {
  env.unset("XDG_DATA_HOME");
  auto store = DataStore::load();
  EXPECT_EQ(store.path, env.home() / ".local/share/vellamorth/vellamorth_data.json");
  env.set("XDG_DATA_HOME", "relative/path");
  EXPECT_EQ(DataStore::load().path, env.home() / ".local/share/vellamorth/vellamorth_data.json");
}

TEST_F(DataStoreTest, UnusableFilesLoadEmptyAndAreSetAsideNotOverwritten) {
  const std::string bad[] = {
      "",
      "{\"clients\": [",
      "{\"clients\": []} trailing",
      "{\"clients\": null}",
      "{\"clients\": [], \"clients\": []}",
      "{\"clients\": [{\"name\": \"\xff\xfe\"}]}",
  };
  for (const auto& text : bad) {
    write(text);
    core::ScopedClock clock(std::chrono::sys_days{std::chrono::year{2026} / 12 / 21} + std::chrono::hours{20});
    auto store = DataStore::load();
    EXPECT_EQ(store.data, StoreData{}) << text;
    EXPECT_TRUE(store.has_unreadable_file());
    EXPECT_EQ(contents(file()), text) << "loading must not write";
    store.data.clients.emplace_back();
    ASSERT_TRUE(store.save()) << text;
    auto kept = set_aside_files();
    ASSERT_EQ(kept.size(), 1u) << text;
    EXPECT_EQ(kept[0].filename(), "vellamorth_data.json.unreadable-20261221-200000");
    EXPECT_EQ(contents(kept[0]), text);
    EXPECT_TRUE(DataStore::load().data.clients.size() == 1);
    // The next save does not set anything aside again.
    ASSERT_TRUE(store.save());
    EXPECT_EQ(set_aside_files().size(), 1u);
    fs::remove(kept[0]);
  }
}

// A long file is read in pieces, whose text is given back as they are read: it loads the store
// that the text reader reads, and a fault far into it gets the text reader's error, read from the
// file again.
TEST_F(DataStoreTest, ALongFileReadInPiecesLoadsAsTheTextReaderReadsIt) {
  const StoreData heavy = bench::make_heavy_store({.years = 2});
  const std::string text = write_store_data(heavy);
  ASSERT_GT(text.size(), json::FastOptions{}.split_from);
  const auto last_invoice = text.rfind("\"lastExportedAt\": null");
  std::string duplicate = text, not_utf8 = text, trailing = text + " x";
  duplicate.insert(last_invoice, "\"clientId\": \"again\", ");
  not_utf8.insert(last_invoice, "\"status\": \"\xff\", ");
  for (const std::string* bad : {&duplicate, &trailing}) {
    write(*bad);
    auto read = read_data_file(file());
    ASSERT_TRUE(std::holds_alternative<DataFileError>(read));
    EXPECT_EQ(std::get<DataFileError>(read).fault, DataFileFault::Invalid);
    EXPECT_EQ(std::get<DataFileError>(read).text, json::from_text<StoreData>(*bad).error());
  }
  write(not_utf8);
  auto unreadable = read_data_file(file());
  ASSERT_TRUE(std::holds_alternative<DataFileError>(unreadable));
  EXPECT_EQ(std::get<DataFileError>(unreadable).fault, DataFileFault::Unreadable);
  EXPECT_EQ(std::get<DataFileError>(unreadable).text, kNotUtf8);
  write(text);
  auto read = read_data_file(file());
  ASSERT_TRUE(std::holds_alternative<StoreData>(read));
  EXPECT_EQ(std::get<StoreData>(read), heavy);
  EXPECT_EQ(contents(file()), text) << "reading must not write";
}

TEST_F(DataStoreTest, ASecondUnreadableFileGetsAFreeName) {
  core::ScopedClock clock(std::chrono::sys_days{std::chrono::year{2026} / 1 / 2});
  for (int i = 0; i < 2; ++i) {
    write("broken");
    auto store = DataStore::load();
    ASSERT_TRUE(store.save());
  }
  auto kept = set_aside_files();
  EXPECT_EQ(kept.size(), 2u);
}

TEST_F(DataStoreTest, MembersOfOtherKeysAreDroppedAtTheNextSave) {
  write(
      R"({"notes": "x", "clients": [{"id": "a", "active": true}], "weeks": {"2026-05-18": [], "2026-05-18": [["c"]]}})");
  auto store = DataStore::load();
  EXPECT_FALSE(store.has_unreadable_file());
  ASSERT_EQ(store.data.clients.size(), 1u);
  ASSERT_EQ(store.data.weeks.at("2026-05-18").size(), 1u);
  ASSERT_TRUE(store.save());
  EXPECT_EQ(contents(file()).find("\"notes\": \"x\""), std::string::npos);
  EXPECT_TRUE(set_aside_files().empty());
}

TEST_F(DataStoreTest, FailedSaveLeavesTheFileAndKeepsTheChangeInMemory) {
  auto store = DataStore::load();
  store.data.clients.emplace_back().id = "first";
  ASSERT_TRUE(store.save());
  const std::string before = contents(file());

  store.data.clients.emplace_back().id = "second";
  Status s;
  {
    test::FileSizeLimit full(16);  // the temporary file cannot be written whole
    s = store.save();
  }
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "File too large (os error 27)");
  EXPECT_EQ(contents(file()), before);
  EXPECT_EQ(store.data.clients.size(), 2u);
  EXPECT_THAT(names(), testing::ElementsAre("vellamorth_data.json"));

  ASSERT_TRUE(store.save());
  EXPECT_EQ(DataStore::load().data.clients.size(), 2u);
}

// Every operation that changes the store goes through apply: a refused change saves nothing, a
// change that finds nothing to do saves nothing, and a failed save is the result while the data
// keeps the change.
TEST_F(DataStoreTest, ApplySavesOnlyAChangeThatWasMadeAndReportsAFailedSave) {
  auto store = DataStore::load();
  ASSERT_TRUE(store.apply([](StoreData& d) { d.clients.emplace_back().id = "a"; }));
  const std::string saved = contents(file());

  fs::remove(file());
  Result<int> refused = store.apply([](StoreData&) -> Result<int> { return make_error("no"); });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "no");
  EXPECT_TRUE(store.apply([](StoreData&) { return Changed::No; }));
  EXPECT_FALSE(fs::exists(file()));
  ASSERT_TRUE(store.apply([](StoreData&) { return Changed::Yes; }));
  EXPECT_EQ(contents(file()), saved);

  test::FileSizeLimit full(16);  // the temporary file cannot be written whole
  Result<std::size_t> failed = store.apply([](StoreData& d) {
    d.clients.emplace_back().id = "b";
    return d.clients.size();
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "File too large (os error 27)");
  EXPECT_EQ(store.data.clients.size(), 2u);
  EXPECT_EQ(contents(file()), saved);
  Status failed_status = store.apply([](StoreData&) -> Status { return {}; });
  EXPECT_FALSE(failed_status);
  EXPECT_THAT(names(), testing::ElementsAre("vellamorth_data.json"));
}

TEST_F(DataStoreTest, SaveIntoAFolderThatCannotBeCreatedFails) {
  std::ofstream(env.data_home() / "blocker") << "x";
  DataStore store;
  store.path = env.data_home() / "blocker" / "vellamorth" / "vellamorth_data.json";
  auto s = store.save();
  ASSERT_FALSE(s);
  EXPECT_THAT(s.error(), testing::MatchesRegex(".* \\(os error [0-9]+\\)"));
}

// Something that is not a file in place of the data file (a FIFO, a link to a device) loads as
// the empty store at once, and the first save sets it aside and writes a regular file.
TEST_F(DataStoreTest, AFifoOrADeviceInPlaceOfTheFileLoadsEmptyAtOnce) {
  using namespace std::chrono_literals;
  for (const auto& c : test::kNotFiles) {
    fs::create_directories(dir());
    c.make(file());
    const auto answer = test::answers_within(1s, [] {
      auto store = DataStore::load();
      return store.data == StoreData{} && store.has_unreadable_file();
    });
    ASSERT_TRUE(answer.has_value()) << c.name << ": no answer within a second";
    EXPECT_TRUE(*answer) << c.name;

    core::ScopedClock clock(std::chrono::sys_days{std::chrono::year{2026} / 12 / 21});
    auto store = DataStore::load();
    store.data.clients.emplace_back().id = "a";
    ASSERT_TRUE(store.save()) << c.name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file()))) << c.name;
    ASSERT_EQ(set_aside_files().size(), 1u) << c.name;
    EXPECT_EQ(DataStore::load().data.clients.size(), 1u);
    EXPECT_TRUE(fs::exists("/dev/zero"));
    fs::remove_all(dir());
  }
}

// A data file that is a link (into a synced folder, say) stays a link, and its target holds
// every save.
TEST_F(DataStoreTest, ASymlinkedDataFileStaysALink) {
  const fs::path synced = env.path() / "synced";
  fs::create_directories(synced);
  fs::create_directories(dir());
  std::ofstream(synced / "vellamorth_data.json") << R"({"clients": [{"id": "a"}]})";
  fs::create_symlink(synced / "vellamorth_data.json", file());

  auto store = DataStore::load();
  ASSERT_EQ(store.data.clients.size(), 1u);
  store.data.clients.emplace_back().id = "b";
  ASSERT_TRUE(store.save());
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(DataStore::load_from(synced / "vellamorth_data.json").data.clients.size(), 2u);
  EXPECT_THAT(names(), testing::ElementsAre("vellamorth_data.json"));
  EXPECT_EQ(std::distance(fs::directory_iterator(synced), fs::directory_iterator()), 1);

  // One that cannot be read keeps its content beside its target, and the link its place.
  std::ofstream(synced / "vellamorth_data.json") << "broken";
  auto fresh = DataStore::load();
  ASSERT_TRUE(fresh.has_unreadable_file());
  ASSERT_TRUE(fresh.save());
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(std::distance(fs::directory_iterator(synced), fs::directory_iterator()), 2);
  EXPECT_EQ(contents(synced / "vellamorth_data.json"), write_store_data(StoreData{}));
}

// On a full disk a save fails, takes no space with a temporary file it leaves behind, and the
// next save that fits succeeds.
TEST_F(DataStoreTest, AFullDiskLeavesNoTemporaryFileAndTheNextFittingSaveSucceeds) {
  test::SmallTmpfs disk(dir(), "64k");
  if (!disk.mounted()) GTEST_SKIP() << "no small file system for this test: " << disk.why_not();

  auto store = DataStore::load();
  store.data.clients.emplace_back().id = "small";
  ASSERT_TRUE(store.save());
  const std::string before = contents(file());

  store.data.clients.back().billingAddress = std::string(std::size_t{200} * 1024, 'n');  // larger than the disk
  auto s = store.save();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "No space left on device (os error 28)");
  EXPECT_EQ(contents(file()), before);
  EXPECT_THAT(names(), testing::ElementsAre("vellamorth_data.json"));

  store.data.clients.back().billingAddress = std::string(std::size_t{20} * 1024, 'n');  // fits beside the old file
  ASSERT_TRUE(store.save());
  EXPECT_EQ(DataStore::load().data.clients.back().billingAddress.size(), 20u * 1024);
  EXPECT_THAT(names(), testing::ElementsAre("vellamorth_data.json"));
}

}  // namespace
}  // namespace vellamorth::retainer
