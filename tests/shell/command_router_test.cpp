/*
 * Drives the command router with hand-made messages and checks the one reply each must get. Names
 * starting with "plugin:" pass a permission gate and argument checks and then reach the plugin
 * services; other names go to the dispatcher function given to the router. Both ends are fakes
 * that record what arrives, so a test can show that a refused call got no further. The text form
 * of a message, read before any routing, is tested on its own at the end.
 */
#include "shell/command_router.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <thread>

#include "app/args.hpp"
#include "app/written_files.hpp"
#include "test_env.hpp"

namespace vellamorth::shell {
namespace {

using nlohmann::json;

// Answers at once with a fixed reply and records what it was given. A record that stays empty
// after a call shows that the router refused it before the service.
class FakeServices : public PluginServices {
 public:
  void dialog_open(const DialogOptions& options, app::ReplyFn reply) override {
    dialog = options;
    // A reply body is JSON text, so the picked path carries its own quotes.
    reply(app::Reply::value("\"/picked\""));
  }
  void open_url(const std::string& url, app::ReplyFn reply) override {
    opened.push_back(url);
    reply(app::Reply::null());
  }
  void reveal_items(const std::vector<std::filesystem::path>& paths, app::ReplyFn reply) override {
    for (const auto& p : paths) revealed.push_back(p.string());
    reply(app::Reply::null());
  }
  void open_path(const std::filesystem::path& path, app::ReplyFn reply) override {
    opened.push_back(path.string());
    reply(app::Reply::null());
  }
  // Empty until a dialog is asked for. Tests reset it between calls so that an earlier dialog
  // cannot pass for a later one.
  std::optional<DialogOptions> dialog;
  // Shared by open_url and open_path, in call order.
  std::vector<std::string> opened;
  std::vector<std::string> revealed;
};

// Counting the calls catches a reply that never came (0) as well as one given twice (2), which the
// stored reply alone would hide.
struct Answer {
  int calls = 0;
  app::Reply reply;
};

// The router is built on a small dispatcher that knows two commands and on the fake services. A
// test sends a command through call() and then looks at the answer and at the records.
class Router : public ::testing::Test {
 protected:
  Router()
      : router_(
            "0.1.0",
            [this](app::Invocation&& inv) {
              // Noted before the name is looked at, so commands the dispatcher turns down are in
              // the list too.
              seen_.push_back(inv.name);
              if (inv.name == "get_changelog") {
                inv.reply(app::Reply::value("[]"));
                return true;
              }
              if (inv.name == "save_week_rows") {
                // An async command replies later, from a worker.
                args_ = std::get<json>(inv.args);
                // The join matters: the reply callback writes to a local of call(), which must
                // still exist when the worker replies.
                std::thread([r = std::move(inv.reply)] { r(app::Reply::null()); }).join();
                return true;
              }
              // The reply function is gone with the invocation, so the "not found" answer has to
              // come from the router itself.
              return false;  // drops the invocation without replying
            },
            &services_) {}

  // Routes one command as the caller that is let through by default. The callback holds `a` by
  // reference, so each reply must arrive before route() returns; the fakes and the joined thread
  // see to that.
  Answer call(const std::string& cmd, json args = json::object(), const Caller& caller = {"main", true}) {
    Answer a;
    router_.route(caller, BridgeMessage{cmd, std::move(args)}, [&a](app::Reply r) {
      ++a.calls;
      a.reply = std::move(r);
    });
    return a;
  }

  // router_ stays last: it holds a pointer to services_, and its dispatcher writes to seen_ and
  // args_. Members are destroyed in reverse order, so the router goes before what it uses.
  FakeServices services_;
  std::vector<std::string> seen_;
  json args_;
  CommandRouter router_;
};

void expect_ok(const Answer& a, const std::string& body) {
  EXPECT_EQ(a.calls, 1);
  EXPECT_TRUE(a.reply.ok) << a.reply.body;
  EXPECT_EQ(a.reply.body, body);
}
// The error text is compared whole, since it is what the caller receives as the reply body.
void expect_error(const Answer& a, const std::string& text) {
  EXPECT_EQ(a.calls, 1);
  EXPECT_FALSE(a.reply.ok) << a.reply.body;
  EXPECT_EQ(a.reply.body, text);
}

// Names are matched as they came, with case and trailing blank. The two spaces in the last error
// are the name's own blank and the one of the message.
TEST_F(Router, OwnCommandsGoToTheDispatcher) {
  expect_ok(call("get_changelog"), "[]");
  expect_ok(call("save_week_rows", {{"weekStart", "2026-05-18"}, {"rows", json::array()}}), "null");
  EXPECT_EQ(args_["weekStart"], "2026-05-18");
  expect_error(call("x"), "Command x not found");
  expect_error(call("Get_changelog "), "Command Get_changelog  not found");
  EXPECT_EQ(seen_, (std::vector<std::string>{"get_changelog", "save_week_rows", "x", "Get_changelog "}));
}

// Three refusals: a command that is not on the list, a caller whose flag is false, and a caller
// that is not "main". seen_ stays empty, so a refused plugin command is not handed to the
// dispatcher as a second try.
TEST_F(Router, PluginCommandsPassTheGateAndNeverReachTheDispatcher) {
  expect_ok(call("plugin:app|version"), "\"0.1.0\"");
  expect_error(call("plugin:dialog|save"), "Command plugin:dialog|save not allowed by ACL");
  expect_error(call("plugin:app|version", json::object(), {"main", false}),
               "Command plugin:app|version not allowed by ACL");
  expect_error(call("plugin:app|version", json::object(), {"other", true}),
               "Command plugin:app|version not allowed by ACL");
  EXPECT_TRUE(seen_.empty());
}

// The address is checked for presence, then type, then scope, each with its own error. The single
// entry in `opened` shows that none of the three bad calls reached the service.
TEST_F(Router, OpenUrlKeepsToItsScope) {
  expect_ok(call("plugin:opener|open_url", {{"url", "mailto:help@example.com?body=v0.1.0"}}), "null");
  expect_error(call("plugin:opener|open_url", {{"url", "file:///etc/passwd"}}),
               "Not allowed to open url file:///etc/passwd");
  expect_error(call("plugin:opener|open_url"),
               "invalid args `url` for command `open_url`: command open_url missing required key url");
  expect_error(call("plugin:opener|open_url", {{"url", 5}}),
               "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(services_.opened, (std::vector<std::string>{"mailto:help@example.com?body=v0.1.0"}));
}

TEST_F(Router, OpenAndRevealOnlyFilesWrittenThisRun) {
  TempEnv env;
  // The list of written files belongs to the process, not to this fixture. It is cleared here and
  // again at the end so that tests sharing a process do not see each other's files.
  app::forget_written_files();
  const auto written = env.documents_dir() / "vellamorth-2026-05-01-2026-05-31.csv";
  const auto other = env.documents_dir() / "notes.txt";
  std::ofstream(written) << "Date";
  std::ofstream(other) << "x";
  // The file is on disk already, but that is not enough: it is refused until note_written_file()
  // has named it.
  expect_error(call("plugin:opener|open_path", {{"path", written.string()}}),
               "Not allowed to open path " + written.string());
  app::note_written_file(written);
  expect_ok(call("plugin:opener|open_path", {{"path", written.string()}}), "null");
  expect_ok(call("plugin:opener|reveal_item_in_dir", {{"paths", {written.string()}}}), "null");
  // One unlisted path refuses the whole call and is the one named in the error. The listed file
  // beside it is not revealed a second time, as the check on `revealed` below confirms.
  expect_error(call("plugin:opener|reveal_item_in_dir", {{"paths", {written.string(), other.string()}}}),
               "Not allowed to open path " + other.string());
  expect_error(
      call("plugin:opener|reveal_item_in_dir", {{"paths", "x"}}),
      "invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"x\", expected a sequence");
  EXPECT_EQ(services_.opened, (std::vector<std::string>{written.string()}));
  EXPECT_EQ(services_.revealed, (std::vector<std::string>{written.string()}));
  app::forget_written_files();
}

TEST_F(Router, DialogOptionsArePassedOn) {
  expect_ok(call("plugin:dialog|open", {{"options",
                                         {{"multiple", false},
                                          {"directory", false},
                                          {"filters", {{{"name", "Images"}, {"extensions", {"png", "jpg"}}}}}}}}),
            "\"/picked\"");
  ASSERT_TRUE(services_.dialog);
  EXPECT_FALSE(services_.dialog->directory);
  ASSERT_EQ(services_.dialog->filters.size(), 1u);
  EXPECT_EQ(services_.dialog->filters[0].name, "Images");
  EXPECT_EQ(services_.dialog->filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));

  services_.dialog.reset();
  expect_ok(call("plugin:dialog|open", {{"options", {{"directory", true}}}}), "\"/picked\"");
  EXPECT_TRUE(services_.dialog->directory);
  // Options may be left out altogether.
  expect_ok(call("plugin:dialog|open"), "\"/picked\"");

  // Cleared so that the final check proves that none of the three malformed calls opened a dialog.
  services_.dialog.reset();
  expect_error(call("plugin:dialog|open", {{"options", {{"directory", "yes"}}}}),
               "invalid args `options` for command `open`: invalid type: string \"yes\", expected a boolean");
  // A filter with a name but no extensions is refused, not passed on as one that matches nothing.
  expect_error(call("plugin:dialog|open", {{"options", {{"filters", {{{"name", "x"}}}}}}}),
               "invalid args `options` for command `open`: each filter needs a list of extensions");
  expect_error(call("plugin:dialog|open", {{"options", 1.0}}),
               "invalid args `options` for command `open`: invalid type: floating point `1.0`, expected struct "
               "DialogOptions");
  EXPECT_FALSE(services_.dialog);
}

// The services' argument errors read exactly as the commands' own for the same bad value: decimals
// in their shortest form that reads back ("1.0"), texts with their escapes.
TEST_F(Router, ServiceArgumentErrorsEqualTheDispatchersForTheSameValue) {
  // Wrong types for most keys. Where a value happens to be valid, a text for a path or a boolean
  // for `multiple`, the loop leaves it out.
  const std::vector<json> bad = {1.0, 2.5, 1e300, -0.0, 7, true, "a\"b\nc", json::array({"x"}), json::object()};
  for (const json& v : bad) {
    SCOPED_TRACE(v.dump());
    for (const char* cmd : {"open_url", "open_path"}) {
      const std::string key = std::string(cmd) == "open_url" ? "url" : "path";
      if (v.is_string()) continue;  // a text is a valid value here
      app::Invocation inv{cmd, json{{key, v}}, nullptr};
      // The expected text is made by the reader that the dispatcher's commands use. The invocation
      // carries the bare name after the "|", because that is the name the plugin errors quote.
      const auto expected = app::arg<std::string>(inv, key);
      ASSERT_FALSE(expected.ok());
      expect_error(call(std::string("plugin:opener|") + cmd, {{key, v}}), expected.error());
    }
    // Here the bad value is an element of the list, so the error concerns the element and not the
    // list.
    app::Invocation inv{"reveal_item_in_dir", json{{"paths", json::array({v})}}, nullptr};
    if (!v.is_string()) {
      const auto expected = app::arg<std::vector<std::string>>(inv, "paths");
      ASSERT_FALSE(expected.ok());
      expect_error(call("plugin:opener|reveal_item_in_dir", {{"paths", {v}}}), expected.error());
    }
    if (!v.is_boolean()) {
      // An error inside the options is reported under the key `options`, not `multiple`. Reading
      // `options` itself as an optional boolean therefore gives the same text.
      const auto expected =
          app::arg<std::optional<bool>>(app::Invocation{"open", json{{"options", v}}, nullptr}, "options");
      ASSERT_FALSE(expected.ok());
      expect_error(call("plugin:dialog|open", {{"options", {{"multiple", v}}}}), expected.error());
    }
  }
  // Spelled out once, so a change of wording shows here too.
  expect_error(call("plugin:opener|open_url", {{"url", 1.0}}),
               "invalid args `url` for command `open_url`: invalid type: floating point `1.0`, expected a string");
  // The quote and the line break appear escaped in the error, so it stays on one line.
  expect_error(call("plugin:dialog|open", {{"options", {{"title", "x"}, {"multiple", "a\"b\n"}}}}),
               "invalid args `options` for command `open`: invalid type: string \"a\\\"b\\n\", expected a boolean");
}

TEST(BridgeMessage, ReadsTheCommandAndItsArguments) {
  auto m = parse_bridge_message(R"({"cmd":"get_week_rows","args":{"weekStart":"2026-05-18"}})");
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->cmd, "get_week_rows");
  EXPECT_EQ(m->args, json({{"weekStart", "2026-05-18"}}));
  // No arguments is an empty object.
  m = parse_bridge_message(R"({"cmd":"get_config"})");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->args, json::object());
  // Apart from broken JSON, this covers a root that is no object, a missing command, a command
  // that is not a text, and text after the end of the object.
  for (const char* bad : {"", "not json", "[]", R"({"args":{}})", R"({"cmd":5})", R"({"cmd":"a"} trailing)"}) {
    EXPECT_FALSE(parse_bridge_message(bad).ok()) << bad;
  }
}

// Nesting is limited as in every other reader: a message nested 70,000 levels deep is refused
// with a text, not a stack overflow; a deep but reasonable one is read.
TEST(BridgeMessage, DeepNestingIsRefused) {
  // The brackets sit inside the message object, so nested(100) is 101 levels deep in all.
  const auto nested = [](int levels) {
    return R"({"cmd":"x","args":)" + std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']') + "}";
  };
  const auto deep = parse_bridge_message(nested(70000));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error(), "Invalid command message: recursion limit exceeded");
  EXPECT_TRUE(parse_bridge_message(nested(100)).ok());
  // A message cut short gets a different text, so the depth error above cannot be the general
  // answer to unreadable input.
  EXPECT_EQ(parse_bridge_message("{").error(), "Invalid command message: not JSON");
}

}  // namespace
}  // namespace vellamorth::shell
