// The program assembly with its store loaded in the background: no command runs before the load
// has finished: the calls made meanwhile wait for it.
#include "app/program.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/store_state.hpp"
#include "app/transport.hpp"
#include "retainer/data_store.hpp"
#include "test_env.hpp"

namespace vellamorth::app {
namespace {

using nlohmann::json;

TEST(ProgramTest, CommandsOfABackgroundLoadSeeTheLoadedStoreInTheirOrder) {
  TempEnv env;
  const auto dir = env.data_home() / "vellamorth";
  std::filesystem::create_directories(dir);
  retainer::StoreData data;
  for (int i = 0; i < 2000; ++i) {
    retainer::Client c;
    c.id = "c" + std::to_string(i);
    c.name = "N";
    data.clients.push_back(c);
  }
  retainer::RowData row;
  row.clientId = "c1";
  row.clientName = "Acme";
  data.weeks["2026-05-18"] = {row};
  std::ofstream(dir / "vellamorth_data.json", std::ios::binary) << retainer::write_store_data(data);

  Program program(Program::Load::InBackground);
  test::Transport transport;
  // Right away, while the load may still run: the calls wait for it.
  ASSERT_TRUE(program.dispatch(transport.call("get_week_rows", json{{"weekStart", "2026-05-18"}}, "first")));
  ASSERT_TRUE(program.dispatch(transport.call("get_config", json::object(), "second")));
  ASSERT_TRUE(program.dispatch(transport.call("get_clients", json::object(), "third")));
  ASSERT_TRUE(transport.wait_for(3));
  // Replies come as the commands finish (a main-thread command at once); each store command saw
  // the loaded store.
  ASSERT_EQ(transport.count(), 3u);
  EXPECT_TRUE(transport.reply_for("second")->ok);
  EXPECT_NE(transport.reply_for("first")->body.find("Acme"), std::string::npos);
  EXPECT_EQ(json::parse(transport.reply_for("third")->body).size(), 2000u);
  program.shutdown();
}

TEST(ProgramTest, ABackgroundLoadThatIsNeverUsedEndsWithTheProgram) {
  TempEnv env;
  { Program program(Program::Load::InBackground); }
  Program program(Program::Load::InBackground);
  program.shutdown();
  EXPECT_TRUE(std::filesystem::is_directory(env.data_home() / "vellamorth"));
}

}  // namespace
}  // namespace vellamorth::app
