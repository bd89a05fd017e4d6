// The commands on weeks, clients and burn summaries, through the program's dispatcher and runtime.
#include "app/commands_weeks.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/transport.hpp"
#include "core/clock.hpp"
#include "core/fs.hpp"
#include "test_env.hpp"

namespace vellamorth::app {
namespace {

using nlohmann::json;
using test::Transport;

// Fixture with the program's own command table and a data file in a private directory. Tests read
// replies as exact text, then load the file separately to see what was stored.
class WeekCommandsTest : public ::testing::Test {
 protected:
  // make_store reads data_file, which works because env and data_file are declared above store and
  // so are already built.
  WeekCommandsTest() : store(make_store()), ctx{runtime, store} {}
  // Stops the worker while the store, table and transport it may be using still exist.
  ~WeekCommandsTest() override { runtime.shutdown(); }

  // The store starts empty: it is given just the path it will save to, and nothing is loaded.
  StoreState make_store() {
    retainer::DataStore ds;
    ds.path = data_file;
    return StoreState(std::move(ds));
  }

  // One call, waited for.
  Reply call(std::string name, std::variant<json, RawBytes> payload = json::object()) {
    // Waits by count and returns the newest reply, so use it only when no other call is
    // outstanding. A misspelt command name gets the not-found reply instead of leaving the wait
    // without an answer.
    const std::size_t before = transport.count();
    dispatch_or_not_found(table, ctx, transport.call(std::move(name), std::move(payload)));
    EXPECT_TRUE(transport.wait_for(before + 1));
    return transport.received().back().reply;
  }

  TempEnv env;
  // Time stands still here, so an id made from the clock is predictable: client-1767225600123.
  core::ScopedClock clock{core::TimePoint{std::chrono::milliseconds{1'767'225'600'123}}};  // 2026-01-01
  std::filesystem::path data_file = env.data_home() / "vellamorth" / "vellamorth_data.json";
  Runtime runtime{1};  // one worker: calls reach the lock in the order they were sent
  StoreState store;
  AppContext ctx;
  // The full table, so the tests also cover how these commands are registered.
  CommandTable table = make_command_table();
  Transport transport;
};

TEST_F(WeekCommandsTest, ArgumentErrorsNameTheKeyAndCommandAndTouchNoFile) {
  // A week has seven days; this row is one short and the next is one too long. The two give
  // different error texts.
  const json row6 = {{"clientId", "a"}, {"days", {"", "", "", "", "", ""}}};
  const json row8 = {{"clientId", "a"}, {"days", {"", "", "", "", "", "", "", ""}}};
  // An error deep inside a value is reported under the outer argument: a client whose active is 1
  // yields an error for client, not for active. An array payload counts as having no keys, and
  // save_week_rows checks weekStart before rows.
  struct Case {
    std::string command;
    std::variant<json, RawBytes> payload;
    std::string text;
  } cases[] = {
      {"get_week_rows", json::object(),
       "invalid args `weekStart` for command `get_week_rows`: command get_week_rows missing required key weekStart"},
      {"get_week_rows", json::array({"2026-05-18"}),
       "invalid args `weekStart` for command `get_week_rows`: command get_week_rows missing required key weekStart"},
      {"get_week_rows", json{{"weekStart", nullptr}},
       "invalid args `weekStart` for command `get_week_rows`: invalid type: null, expected a string"},
      {"copy_last_week", json{{"weekStart", 20260518}},
       "invalid args `weekStart` for command `copy_last_week`: invalid type: integer `20260518`, expected a string"},
      {"save_week_rows", json{{"rows", json::array()}},
       "invalid args `weekStart` for command `save_week_rows`: command save_week_rows missing required key weekStart"},
      {"save_week_rows", json{{"weekStart", "2026-05-18"}},
       "invalid args `rows` for command `save_week_rows`: command save_week_rows missing required key rows"},
      {"save_week_rows", json{{"weekStart", "2026-05-18"}, {"rows", json::array({row6})}},
       "invalid args `rows` for command `save_week_rows`: invalid length 6, expected an array of length 7"},
      {"save_week_rows", json{{"weekStart", "2026-05-18"}, {"rows", json::array({row8})}},
       "invalid args `rows` for command `save_week_rows`: invalid length 8, expected fewer elements in array"},
      {"save_week_rows", json{{"weekStart", "2026-05-18"}, {"rows", json::array({"a row"})}},
       "invalid args `rows` for command `save_week_rows`: invalid type: string \"a row\", expected struct RowData"},
      {"save_client", json::object(),
       "invalid args `client` for command `save_client`: command save_client missing required key client"},
      {"save_client", json{{"client", true}},
       "invalid args `client` for command `save_client`: invalid type: boolean `true`, expected struct Client"},
      {"save_client", json{{"client", {{"name", "Acme"}, {"active", 1}}}},
       "invalid args `client` for command `save_client`: invalid type: integer `1`, expected a boolean"},
      {"delete_client", json::object(),
       "invalid args `clientId` for command `delete_client`: command delete_client missing required key clientId"},
      {"get_burn_summaries", RawBytes{1, 2, 3},
       "invalid args `reference` for command `get_burn_summaries`: command get_burn_summaries expected a value for "
       "key reference but the IPC call used a bytes payload"},
  };
  // The cases are not const because the payload is moved into the call, so each one can be sent
  // just once.
  for (auto& c : cases) {
    const Reply r = call(c.command, std::move(c.payload));
    EXPECT_FALSE(r.ok) << c.command;
    EXPECT_EQ(r.body, c.text) << c.command;
  }
  // No refused call may create the data file, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(data_file));
}

TEST_F(WeekCommandsTest, WeekRowsAreSavedReadAndCopied) {
  // A week with nothing stored is an empty list, not an error.
  EXPECT_EQ(call("get_week_rows", json{{"weekStart", "2026-05-11"}}).body, "[]");

  // Rows may be objects or arrays in the order clientId, clientName, project, notes, days. The
  // first has an unknown total, which is ignored. The second has a blank client id and name and no
  // days, and is not kept although its project is set.
  const json rows = json::array({
      {{"clientId", "client-1"},
       {"clientName", " Acme "},
       {"project", "Support"},
       {"notes", "n"},
       {"days", {" 1h ", "", "", "", "", "", ""}},
       {"total", 9}},
      json::array({"", " ", "dropped"}),
      json::array({"client-1", "Acme", "Hosting", "x", {"2", "", "", "", "", "", ""}}),
  });
  // The unknown key extra beside the arguments is ignored as well.
  const Reply saved = call("save_week_rows", json{{"weekStart", "2026-05-11"}, {"rows", rows}, {"extra", 1}});
  EXPECT_TRUE(saved.ok) << saved.body;
  EXPECT_EQ(saved.body, "null");

  // The client name is trimmed, but the day entry " 1h " comes back exactly as typed.
  const std::string support =
      R"({"clientId":"client-1","clientName":"Acme","project":"Support","notes":"n","days":[" 1h ","","","","","",""]})";
  const std::string hosting =
      R"({"clientId":"client-1","clientName":"Acme","project":"Hosting","notes":"x","days":["2","","","","","",""]})";
  EXPECT_EQ(call("get_week_rows", json{{"weekStart", "2026-05-11"}}).body, "[" + support + "," + hosting + "]");

  // A copied row keeps its client and project and starts with blank notes and seven blank days.
  const std::string empty_days = R"("notes":"","days":["","","","","","",""]})";
  // weekStart is the week to fill, and the rows come from seven days earlier: 2026-05-18 copies
  // 2026-05-11.
  const Reply copied = call("copy_last_week", json{{"weekStart", "2026-05-18"}});
  EXPECT_TRUE(copied.ok) << copied.body;
  EXPECT_EQ(copied.body, R"([{"clientId":"client-1","clientName":"Acme","project":"Support",)" + empty_days +
                             R"(,{"clientId":"client-1","clientName":"Acme","project":"Hosting",)" + empty_days + "]");

  // Month 13 is still a string, so decoding accepts it. The error comes from reading the date,
  // which is why it lacks the "invalid args" prefix.
  const Reply bad = call("copy_last_week", json{{"weekStart", "2026-13-01"}});
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.body, "input is out of range");

  // Everything reached the data file.
  auto reloaded = retainer::DataStore::load_from(data_file);
  // Two weeks, because copy_last_week stores its copy as well as replying it.
  EXPECT_EQ(reloaded.data.weeks.size(), 2u);
  EXPECT_EQ(reloaded.data.weeks.at("2026-05-18").size(), 2u);
}

TEST_F(WeekCommandsTest, ClientsAreListedSavedAndDeleted) {
  EXPECT_EQ(call("get_clients").body, "[]");

  // A retainer billing model needs a fee above zero. The list checked further down holds one
  // client, so this refusal stored nothing.
  const Reply refused =
      call("save_client", json{{"client", {{"name", "Acme"}, {"billingModel", "retainer_flat"}, {"retainerFee", 0}}}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.body, "Monthly retainer fee is required for retainer billing models");

  // The blank id asks for a new one made from the fixed clock. "design" repeats "Design" in
  // another case and is dropped, and the first project left also fills the single project field.
  const Reply saved = call("save_client", json{{"client",
                                                {{"id", " "},
                                                 {"name", " Acme "},
                                                 {"projects", {"Design", "design", "Build"}},
                                                 {"hourlyRate", 150},
                                                 {"retainerHours", 20},
                                                 {"active", true}}}});
  ASSERT_TRUE(saved.ok) << saved.body;
  const std::string acme =
      R"({"id":"client-1767225600123","name":"Acme","project":"Design","projects":["Design","Build"],)"
      R"("invoiceTo":"","invoiceCc":"","invoiceBcc":"","billingContact":"","billingAddress":"","purchaseOrder":"",)"
      R"("hourlyRate":150.0,"billingModel":"hourly","retainerFee":0.0,"retainerHours":20.0,"rolloverHours":0.0,)"
      R"("warningPercent":80.0,"active":true})";
  // The reply is the client as stored, with its new id and the defaults filled in, such as a
  // warning level of 80.
  EXPECT_EQ(saved.body, acme);
  EXPECT_EQ(call("get_clients").body, "[" + acme + "]");

  // Gives the client recorded time: 1.5 and 2 make the 3.5 hours named in the refusal below.
  ASSERT_TRUE(
      call("save_week_rows",
           json{{"weekStart", "2026-05-18"},
                {"rows", json::array({json::array(
                             {"client-1767225600123", "Acme", "Design", "", {"1.5", "2", "", "", "", "", ""}})})}})
          .ok);
  // A client with recorded rows cannot be deleted, and the message counts those rows, weeks and
  // hours.
  const Reply kept = call("delete_client", json{{"clientId", "client-1767225600123"}});
  EXPECT_FALSE(kept.ok);
  EXPECT_EQ(
      kept.body,
      "Cannot delete Acme: it has 1 archived row(s) across 1 week(s) and 3.5 recorded hours. Deactivate instead.");

  // Saving an empty list removes the week's rows, and after that the same delete is accepted.
  ASSERT_TRUE(call("save_week_rows", json{{"weekStart", "2026-05-18"}, {"rows", json::array()}}).ok);
  EXPECT_EQ(call("delete_client", json{{"clientId", "client-1767225600123"}}).body, "null");
  EXPECT_EQ(call("get_clients").body, "[]");
  EXPECT_TRUE(retainer::DataStore::load_from(data_file).data.clients.empty());
}

TEST_F(WeekCommandsTest, BurnSummariesSeeTheRowsSavedJustBefore) {
  ASSERT_TRUE(
      call("save_client",
           json{{"client",
                 {{"id", "a"}, {"name", "Acme"}, {"retainerHours", 10}, {"hourlyRate", 100}, {"active", true}}}})
          .ok);
  // An inactive client, which must not appear in the summaries.
  ASSERT_TRUE(call("save_client", json{{"client", {{"id", "off"}, {"name", "Off"}, {"active", false}}}}).ok);
  // Sent together: the summaries reach the lock after the save and see its rows.
  const json rows = json::array({json::array({"a", "Acme", "", "", {"90m", "1h 30m", "1.5", "", "", "", ""}})});
  // The call helper would wait after the first command, so both are dispatched directly and the
  // count of replies is awaited afterwards.
  const std::size_t before = transport.count();
  dispatch_command(table, ctx, transport.call("save_week_rows", json{{"weekStart", "2023-11-13"}, {"rows", rows}}));
  dispatch_command(table, ctx, transport.call("get_burn_summaries", json{{"reference", "2023-11-15"}}));
  ASSERT_TRUE(transport.wait_for(before + 2));
  const Reply burn = *transport.reply_for("get_burn_summaries");
  ASSERT_TRUE(burn.ok) << burn.body;
  // 4.5 of 10 hours is 45 percent. The 15th is day 15 of 30, so 50 percent is expected and 15 days
  // remain. The pace is 45 - 50 = -5, which still counts as on track.
  EXPECT_EQ(burn.body,
            R"([{"clientId":"a","clientName":"Acme","project":"","periodStart":"2023-11-01","periodEnd":"2023-11-30",)"
            R"("daysRemaining":15,"includedHours":10.0,"usedHours":4.5,"remainingHours":5.5,"overageHours":0.0,)"
            R"("overageAmount":0.0,"burnPercent":45.0,"expectedBurnPercent":50.0,"paceDeltaPercent":-5.0,)"
            R"("paceStatus":"onTrack","status":"healthy"}])");

  // A day that is not in the calendar gives an empty list here, whereas copy_last_week replies an
  // error for a bad date.
  EXPECT_EQ(call("get_burn_summaries", json{{"reference", "2023-02-30"}}).body, "[]");
}

}  // namespace
}  // namespace vellamorth::app
