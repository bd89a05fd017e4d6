/*
 * Checks how a call travels from its name and payload to one reply. A command on the main thread
 * replies before dispatch returns, while an asynchronous one decodes its arguments and then either
 * replies or asks for the store lock and runs a step under it. The fixture registers small
 * handlers for these routes, and the tests hold the lock on their own thread to see which calls
 * queue and which pass. Steps leave a trace in a shared list guarded by a mutex. The last test
 * covers the command index and the rules of registration.
 */
#include "app/dispatcher.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/transport.hpp"
#include "test_env.hpp"

namespace vellamorth::app {
namespace {

using nlohmann::json;
using test::eventually;
using test::Transport;

// Directories are listed too, so comparing a listing from before with one from after shows
// anything created or removed.
std::vector<std::filesystem::path> files_under(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) out.push_back(e.path());
  return out;
}

// A runtime of one worker, a store in a private HOME, and a table of test commands under the
// page's names. Each store step records what it saw and writes the data file.
class DispatchTest : public ::testing::Test {
 protected:
  // The store and context are built before this body registers the handlers, and the handlers
  // capture this, so they must not run after the fixture is gone.
  DispatchTest() : store(make_store()), ctx{runtime, store} {
    // A handler returning Reply runs on the calling thread, which is why operations can be a plain
    // int. It is raised only after the argument has decoded, so a refused call leaves it
    // unchanged.
    register_command(table, "set_onboarding_completed", [this](AppContext&, const Invocation& inv) -> Reply {
      auto completed = arg<bool>(inv, "completed");
      if (!completed) return Reply::error(completed.error());
      ++operations;
      return Reply::null();
    });
    register_command(table, "get_config", [](AppContext&, const Invocation&) { return Reply::value("{\"a\":1}"); });

    // The argument is decoded before the lock is requested, so a bad one is answered even while
    // the store is held.
    register_command(table, "get_week_rows", [this](AppContext&, const Invocation& inv) -> Next {
      auto week = arg<std::string>(inv, "weekStart");
      if (!week) return Next::error(week.error());
      // The step may run long after the handler has returned, so it keeps its own copy of the week
      // and does not refer to the invocation.
      return Next::locked([this, week = *week](retainer::DataStore& ds) -> Result<std::vector<std::string>> {
        record(week);
        Status saved = ds.save();
        if (!saved) return make_error(saved.error());
        return std::vector<std::string>{week, "seen"};
      });
    });
    // Two required arguments and three optional ones. Decoding goes in the order of the name list,
    // which must match the order of the types.
    register_command(table, "update_invoice_status", [this](AppContext&, const Invocation& inv) -> Next {
      auto a = args<std::string, std::string, std::optional<std::string>, std::optional<bool>, std::optional<double>>(
          inv, {"clientId", "month", "note", "flag", "amount"});
      if (!a) return Next::error(a.error());
      auto [client, month, note, flag, amount] = std::move(*a);
      // Writes absent values as "none" and a given note as "text:" plus its content, so an empty
      // note and a missing one look different in the trace.
      std::string seen = client + "|" + month + "|" + (note ? "text:" + *note : "none") + "|" +
                         (flag ? (*flag ? "true" : "false") : "none") + "|" +
                         (amount ? fmt::format("{}", *amount) : "none");
      return Next::locked([this, seen](retainer::DataStore& ds) -> Status {
        record(seen);
        return ds.save();
      });
    });
    // Records first and then throws, so a test can tell a step that failed from one that did not
    // run. The exception's text is what the caller should receive.
    register_command(table, "reassign_invoice_number", [this](AppContext&, const Invocation&) -> Next {
      return Next::locked([this](retainer::DataStore&) -> Status {
        record("fails");
        throw std::runtime_error("disk on fire");
      });
    });
    // Replies with a result directly and does not ask for the lock.
    register_command(table, "open_export_file", [](AppContext&, const Invocation& inv) -> Next {
      auto path = arg<std::string>(inv, "path");
      if (!path) return Next::error(path.error());
      return Next::result(Result<std::string>(*path));
    });
    // Whether the lock is needed depends on the argument: false replies at once, true queues a
    // step. That step returns nothing, which is answered as null.
    register_command(table, "save_config", [this](AppContext&, const Invocation& inv) -> Next {
      auto migrate = arg<bool>(inv, "migrate");
      if (!migrate) return Next::error(migrate.error());
      if (!*migrate) return Next::reply(Reply::null());
      return Next::locked([this](retainer::DataStore&) { record("migrated"); });
    });
  }

  // Called from the constructor's initialiser list, so data_file must be declared before store.
  StoreState make_store() {
    retainer::DataStore ds;
    ds.path = data_file;
    return StoreState(std::move(ds));
  }

  // Ends the worker before the list, mutex and store that the steps use are destroyed.
  ~DispatchTest() override { runtime.shutdown(); }

  // Steps can run on the runtime's worker while the test thread reads the list, so both sides take
  // the mutex.
  void record(const std::string& s) {
    std::lock_guard lk(m);
    steps.push_back(s);
  }
  // Returns a copy, so the caller can compare it without holding the mutex.
  std::vector<std::string> recorded() {
    std::lock_guard lk(m);
    return steps;
  }

  // Holds the store lock on the test thread, so that store commands queue behind it.
  StoreState::Guard hold_store() {
    // The promise is shared so that the callback keeps it alive for as long as it needs it.
    // f.get() blocks until the lock is granted, so a second call while the test still holds the
    // guard would wait forever.
    auto granted = std::make_shared<std::promise<StoreState::Guard>>();
    auto f = granted->get_future();
    store.lock(runtime, [granted](StoreState::Guard g) { granted->set_value(std::move(g)); });
    return f.get();
  }

  // Returns false when the name is unknown, in which case no reply is sent. The tag tells apart
  // several calls to the same command.
  bool dispatch(std::string name, std::variant<json, RawBytes> payload, std::string tag = {}) {
    return dispatch_command(table, ctx, transport.call(std::move(name), std::move(payload), std::move(tag)));
  }

  TempEnv env;  // before the store: the store's path comes from it
  std::filesystem::path data_file = env.data_home() / "vellamorth" / "vellamorth_data.json";
  Runtime runtime{1};
  StoreState store;
  AppContext ctx;
  CommandTable table;
  Transport transport;
  std::mutex m;
  // What the store steps saw, in the order they ran; guarded by m.
  std::vector<std::string> steps;
  // Successful runs of the main-thread command.
  int operations = 0;
};

TEST_F(DispatchTest, LockWaitersAreServedInArrivalOrderWhileALockFreeCommandCompletes) {
  StoreState::Guard held = hold_store();
  ASSERT_TRUE(dispatch("get_week_rows", json{{"weekStart", "2024-01-01"}}, "w1"));
  ASSERT_TRUE(dispatch("get_week_rows", json{{"weekStart", "2024-01-08"}}, "w2"));
  ASSERT_TRUE(dispatch("get_week_rows", json{{"weekStart", "2024-01-15"}}, "w3"));
  // Three waiters, yet the one worker is free: a command without the lock still gets through.
  ASSERT_TRUE(eventually([&] { return store.waiting() == 3; }));
  ASSERT_TRUE(dispatch("open_export_file", json{{"path", "/tmp/a.pdf"}}, "open"));
  ASSERT_TRUE(transport.wait_for(1));
  EXPECT_EQ(transport.received()[0].tag, "open");
  EXPECT_EQ(transport.received()[0].reply.body, "\"/tmp/a.pdf\"");
  // The open command has been answered, and not one store step has run yet.
  EXPECT_TRUE(recorded().empty());

  // Frees the lock, and the three waiters then get it one after another.
  held.unlock();
  ASSERT_TRUE(transport.wait_for(4));
  // The trace shows the order in which the lock was granted; the tags below show that the replies
  // left in the same order.
  EXPECT_EQ(recorded(), (std::vector<std::string>{"2024-01-01", "2024-01-08", "2024-01-15"}));
  auto got = transport.received();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[1].tag, "w1");
  EXPECT_EQ(got[2].tag, "w2");
  EXPECT_EQ(got[3].tag, "w3");
  EXPECT_TRUE(got[1].reply.ok);
  EXPECT_EQ(got[1].reply.body, "[\"2024-01-01\",\"seen\"]");  // compact JSON
  EXPECT_TRUE(std::filesystem::exists(data_file));
}

TEST_F(DispatchTest, ArgumentErrorsGiveTheirExactTextTakeNoLockAndTouchNoFile) {
  struct Case {
    std::string command;
    std::variant<json, RawBytes> payload;
    std::string text;
  };
  // Values are not converted: 0 is not false and "true" is not true. An empty bytes payload is
  // still a bytes payload, so it gets that error and not the one for a missing key.
  const std::vector<Case> cases = {
      {"get_week_rows", json::object(),
       "invalid args `weekStart` for command `get_week_rows`: command get_week_rows missing required key weekStart"},
      {"get_week_rows", json::array({"2024-01-01"}),  // not an object: no keys at all
       "invalid args `weekStart` for command `get_week_rows`: command get_week_rows missing required key weekStart"},
      {"get_week_rows", json{{"weekStart", 5}},
       "invalid args `weekStart` for command `get_week_rows`: invalid type: integer `5`, expected a string"},
      {"get_week_rows", json{{"weekStart", nullptr}},
       "invalid args `weekStart` for command `get_week_rows`: invalid type: null, expected a string"},
      {"get_week_rows", RawBytes{1, 2, 3},
       "invalid args `weekStart` for command `get_week_rows`: command get_week_rows expected a value for key "
       "weekStart but the IPC call used a bytes payload"},
      // The first failing argument is the one reported; later ones are not looked at.
      {"update_invoice_status", json{{"month", 5}, {"flag", "x"}},
       "invalid args `clientId` for command `update_invoice_status`: command update_invoice_status missing "
       "required key clientId"},
      {"update_invoice_status", json{{"clientId", "c"}, {"month", "2024-01-01"}, {"note", 1}, {"flag", "x"}},
       "invalid args `note` for command `update_invoice_status`: invalid type: integer `1`, expected a string"},
      {"update_invoice_status", json{{"clientId", "c"}, {"month", "2024-01-01"}, {"flag", 0}},
       "invalid args `flag` for command `update_invoice_status`: invalid type: integer `0`, expected a boolean"},
      {"update_invoice_status", RawBytes{},
       "invalid args `clientId` for command `update_invoice_status`: command update_invoice_status expected a "
       "value for key clientId but the IPC call used a bytes payload"},
      {"save_config", json{{"migrate", "yes"}},
       "invalid args `migrate` for command `save_config`: invalid type: string \"yes\", expected a boolean"},
      {"set_onboarding_completed", json::object(),
       "invalid args `completed` for command `set_onboarding_completed`: command set_onboarding_completed missing "
       "required key completed"},
      {"set_onboarding_completed", json{{"completed", "true"}},
       "invalid args `completed` for command `set_onboarding_completed`: invalid type: string \"true\", expected "
       "a boolean"},
      {"set_onboarding_completed", RawBytes{7},
       "invalid args `completed` for command `set_onboarding_completed`: command set_onboarding_completed expected "
       "a value for key completed but the IPC call used a bytes payload"},
  };
  // Taken before the calls and compared at the end, to show that no refused call created a file.
  const auto before = files_under(env.path());
  StoreState::Guard held = hold_store();  // a call that took the lock would never answer
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    // The index serves as the tag, and the payload is copied because the cases are const.
    ASSERT_TRUE(dispatch(cases[i].command, cases[i].payload, std::to_string(i)));
    // Waiting for each reply before the next call means a command that queued for the lock fails
    // at its own case.
    ASSERT_TRUE(transport.wait_for(i + 1));
    auto r = transport.reply_for(std::to_string(i));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->body, cases[i].text);
  }
  held.unlock();
  EXPECT_TRUE(recorded().empty());
  EXPECT_EQ(operations, 0);
  EXPECT_EQ(files_under(env.path()), before);
}

TEST_F(DispatchTest, OptionalArgumentsAbsentOrNullAreNoneAndUnnamedKeysAreIgnored) {
  // The first call leaves the optional keys out and the second sends them as null; both must leave
  // the same trace.
  ASSERT_TRUE(dispatch("update_invoice_status", json{{"clientId", ""}, {"month", " m "}, {"other", {1, 2}}}, "absent"));
  ASSERT_TRUE(dispatch(
      "update_invoice_status",
      json{{"clientId", ""}, {"month", " m "}, {"note", nullptr}, {"flag", nullptr}, {"amount", nullptr}}, "null"));
  // An empty note, a false flag and an integer amount are all real values. The 3 is accepted as a
  // double and printed as "3".
  ASSERT_TRUE(dispatch("update_invoice_status",
                       json{{"clientId", "c"}, {"month", "m"}, {"note", ""}, {"flag", false}, {"amount", 3}}, "given"));
  ASSERT_TRUE(transport.wait_for(3));
  for (const auto& r : transport.received()) {
    EXPECT_TRUE(r.reply.ok) << r.reply.body;
    EXPECT_EQ(r.reply.body, "null");
  }
  // The blanks around m and the empty client id arrive unchanged: decoding neither trims text nor
  // refuses empty text.
  EXPECT_EQ(recorded(), (std::vector<std::string>{"| m |none|none|none", "| m |none|none|none", "c|m|text:|false|3"}));
}

TEST_F(DispatchTest, UnknownNamesAndNearMissesAreNotFound) {
  // Registered so that GET_CLIENTS has a lower-case twin in the table; matching that ignored case
  // would find it.
  register_command(table, "get_clients", [](AppContext&, const Invocation&) { return Next::error("x"); });
  // The last name has eleven characters, ending in a zero byte. Compared as a C string it would
  // equal get_config, so the full length has to count.
  for (const std::string& name : std::vector<std::string>{
           "Get_config", "get_config ", " get_config", "GET_CLIENTS", "", "x", "plugin:dialog|open",
           "get_monthly_invoices" /* listed but not registered */, std::string("get_config\0", 11)}) {
    SCOPED_TRACE(name);
    Transport ignored;
    Invocation inv = ignored.call(name, json{{"a", 1}});
    // Although the call is passed as an rvalue, a false result must leave the name and the reply
    // callback usable, because the caller still has to answer.
    EXPECT_FALSE(dispatch_command(table, ctx, std::move(inv)));
    // Left to the caller, untouched.
    EXPECT_EQ(inv.name, name);  // NOLINT(bugprone-use-after-move): an unknown name takes nothing from the call
    ASSERT_TRUE(inv.reply);
    // A separate transport, so that its count covers this one call.
    Transport answered;
    dispatch_or_not_found(table, ctx, answered.call(name, json::object()));
    auto got = answered.received();  // answered before the call returned
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].reply.body, "Command " + name + " not found");
    EXPECT_FALSE(got[0].reply.ok);
  }
}

// A call handed on to its command is answered by the command alone, also when the command
// refuses it at once; only an unknown name gets the not-found text.
TEST_F(DispatchTest, DispatchOrNotFoundAnswersEachCallOnce) {
  dispatch_or_not_found(table, ctx, transport.call("get_config", json::object()));
  dispatch_or_not_found(table, ctx, transport.call("set_onboarding_completed", json::object(), "bad args"));
  dispatch_or_not_found(table, ctx, transport.call("get_week_rows", json{{"weekStart", "2024-01-01"}}));
  // The week command has to finish before the shutdown below, otherwise it might be refused too.
  ASSERT_TRUE(transport.wait_for(3));
  runtime.shutdown();
  dispatch_or_not_found(table, ctx, transport.call("get_week_rows", json{{"weekStart", "2024-01-02"}}, "refused"));
  dispatch_or_not_found(table, ctx, transport.call("nope", json::object()));
  // Checked without waiting: the refusal and the not-found answer arrive before dispatch returns.
  // Exactly five replies to five calls means that no call was answered twice.
  ASSERT_EQ(transport.count(), 5u);
  EXPECT_EQ(transport.reply_for("get_config")->body, "{\"a\":1}");
  EXPECT_EQ(transport.reply_for("bad args")->body,
            "invalid args `completed` for command `set_onboarding_completed`: "
            "command set_onboarding_completed missing required key completed");
  EXPECT_EQ(transport.reply_for("get_week_rows")->body, "[\"2024-01-01\",\"seen\"]");
  EXPECT_EQ(transport.reply_for("refused")->body, kShuttingDown);
  EXPECT_EQ(transport.reply_for("nope")->body, "Command nope not found");
}

TEST_F(DispatchTest, MainThreadCommandsAnswerAtOnceWhileTheStoreIsLocked) {
  // With the lock held here, a main-thread command that needed the store could not answer.
  StoreState::Guard held = hold_store();
  ASSERT_TRUE(dispatch("get_config", json{{"ignored", true}}));
  ASSERT_EQ(transport.count(), 1u);  // replied before dispatch returned
  EXPECT_EQ(transport.received()[0].reply.body, "{\"a\":1}");
  ASSERT_TRUE(dispatch("set_onboarding_completed", json{{"completed", true}}));
  ASSERT_EQ(transport.count(), 2u);
  // Read without a mutex, since the handler has already run on this thread.
  EXPECT_EQ(operations, 1);
}

TEST_F(DispatchTest, AFailingStepRepliesItsErrorAndReleasesTheLock) {
  // Sent first, so its step has the lock before the next command's step. If the exception left the
  // store locked, the second reply would not arrive and the wait for two would fail.
  ASSERT_TRUE(dispatch("reassign_invoice_number", json::object(), "fail"));
  ASSERT_TRUE(dispatch("get_week_rows", json{{"weekStart", "2024-02-05"}}, "next"));
  ASSERT_TRUE(transport.wait_for(2));
  EXPECT_EQ(transport.reply_for("fail")->body, "disk on fire");
  EXPECT_FALSE(transport.reply_for("fail")->ok);
  EXPECT_TRUE(transport.reply_for("next")->ok);
  // Both steps ran, the failing one first.
  EXPECT_EQ(recorded(), (std::vector<std::string>{"fails", "2024-02-05"}));
}

TEST_F(DispatchTest, AnInnerLockIsTakenOnlyWhenTheBodyAsksForIt) {
  StoreState::Guard held = hold_store();
  ASSERT_TRUE(dispatch("save_config", json{{"migrate", false}}, "plain"));
  ASSERT_TRUE(transport.wait_for(1));  // answered while the store is held elsewhere
  ASSERT_TRUE(dispatch("save_config", json{{"migrate", true}}, "migrating"));
  // Waits until the migrating call is queued; checking the reply count sooner would prove nothing
  // about the lock.
  ASSERT_TRUE(eventually([&] { return store.waiting() == 1; }));
  EXPECT_EQ(transport.count(), 1u);
  held.unlock();
  ASSERT_TRUE(transport.wait_for(2));
  EXPECT_EQ(transport.reply_for("migrating")->body, "null");
  EXPECT_EQ(recorded(), (std::vector<std::string>{"migrated"}));
}

TEST_F(DispatchTest, AfterShutdownAsyncCommandsAreRefusedWithAReply) {
  runtime.shutdown();
  // The result is still true, because the name is known; the refusal travels through the reply and
  // not through the return value.
  ASSERT_TRUE(dispatch("get_week_rows", json{{"weekStart", "2024-01-01"}}));
  ASSERT_EQ(transport.count(), 1u);
  EXPECT_EQ(transport.received()[0].reply.body, kShuttingDown);
  EXPECT_TRUE(recorded().empty());
}

// Needs no runtime or store, so it uses a plain test without the fixture.
TEST(CommandTable, IndexHoldsTheTwentyNineCommandsAndRegistrationFollowsIt) {
  EXPECT_EQ(kCommandIndex.size(), 29u);
  ASSERT_NE(find_command_info("save_config"), nullptr);
  EXPECT_EQ(find_command_info("save_config")->lock, LockShape::Inner);
  EXPECT_EQ(find_command_info("Save_config"), nullptr);
  // Counting by thread and by lock shape makes a changed index entry fail here, even when the
  // total stays at 29.
  int main_thread = 0;
  int whole = 0;
  for (const auto& c : kCommandIndex) {
    if (c.runs == Runs::MainThread) ++main_thread;
    if (c.lock == LockShape::Whole) ++whole;
  }
  EXPECT_EQ(main_thread, 10);
  EXPECT_EQ(whole, 16);

  CommandTable t;
  // The return type tells the two kinds apart: Reply for the main thread, Next for asynchronous
  // commands. Registration must refuse a handler whose kind differs from the index entry.
  auto main_h = [](AppContext&, const Invocation&) { return Reply::null(); };
  auto async_h = [](AppContext&, const Invocation&) { return Next::reply(Reply::null()); };
  EXPECT_THROW(register_command(t, "no_such_command", main_h), std::logic_error);
  EXPECT_THROW(register_command(t, "get_clients", main_h), std::logic_error);  // runs async
  EXPECT_THROW(register_command(t, "get_config", async_h), std::logic_error);
  // An empty handler is refused when it is registered, not later when a call comes in.
  EXPECT_THROW(register_command(t, "get_clients", AsyncHandler{}), std::logic_error);
  // Succeeds after two failed attempts under this name, so a refused registration leaves no entry
  // behind. The repeat on the next line is refused as a duplicate.
  register_command(t, "get_clients", async_h);
  EXPECT_THROW(register_command(t, "get_clients", async_h), std::logic_error);
  EXPECT_NE(t.find("get_clients"), nullptr);
  // The wrong kind of handler offered for get_config above was not stored.
  EXPECT_EQ(t.find("get_config"), nullptr);
}

}  // namespace
}  // namespace vellamorth::app
