#include "shell/command_router.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <thread>

#include "app/written_files.hpp"
#include "test_env.hpp"

namespace vellamorth::shell {
namespace {

using nlohmann::json;

class FakeServices : public PluginServices {
 public:
  void dialog_open(const DialogOptions& options, app::ReplyFn reply) override {
    dialog = options;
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
  std::optional<DialogOptions> dialog;
  std::vector<std::string> opened;
  std::vector<std::string> revealed;
};

struct Answer {
  int calls = 0;
  app::Reply reply;
};

class Router : public ::testing::Test {
 protected:
  Router()
      : router_("0.1.0",
                [this](app::Invocation&& inv) {
                  seen_.push_back(inv.name);
                  if (inv.name == "get_changelog") {
                    inv.reply(app::Reply::value("[]"));
                    return true;
                  }
                  if (inv.name == "save_week_rows") {
                    // An async command replies later, from a worker.
                    args_ = std::get<json>(inv.args);
                    std::thread([r = std::move(inv.reply)] { r(app::Reply::null()); }).join();
                    return true;
                  }
                  return false;  // drops the invocation without replying
                },
                &services_) {}

  Answer call(const std::string& cmd, json args = json::object(), Caller caller = {"main", true}) {
    Answer a;
    router_.route(caller, BridgeMessage{cmd, std::move(args)}, [&a](app::Reply r) {
      ++a.calls;
      a.reply = std::move(r);
    });
    return a;
  }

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
void expect_error(const Answer& a, const std::string& text) {
  EXPECT_EQ(a.calls, 1);
  EXPECT_FALSE(a.reply.ok) << a.reply.body;
  EXPECT_EQ(a.reply.body, text);
}

TEST_F(Router, OwnCommandsGoToTheDispatcher) {
  expect_ok(call("get_changelog"), "[]");
  expect_ok(call("save_week_rows", {{"weekStart", "2026-05-18"}, {"rows", json::array()}}), "null");
  EXPECT_EQ(args_["weekStart"], "2026-05-18");
  expect_error(call("x"), "Command x not found");
  expect_error(call("Get_changelog "), "Command Get_changelog  not found");
  EXPECT_EQ(seen_, (std::vector<std::string>{"get_changelog", "save_week_rows", "x", "Get_changelog "}));
}

TEST_F(Router, PluginCommandsPassTheGateAndNeverReachTheDispatcher) {
  expect_ok(call("plugin:app|version"), "\"0.1.0\"");
  expect_error(call("plugin:dialog|save"), "Command plugin:dialog|save not allowed by ACL");
  expect_error(call("plugin:app|version", json::object(), {"main", false}),
               "Command plugin:app|version not allowed by ACL");
  expect_error(call("plugin:app|version", json::object(), {"other", true}),
               "Command plugin:app|version not allowed by ACL");
  EXPECT_TRUE(seen_.empty());
}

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
  app::forget_written_files();
  const auto written = env.documents_dir() / "vellamorth-2026-05-01-2026-05-31.csv";
  const auto other = env.documents_dir() / "notes.txt";
  std::ofstream(written) << "Date";
  std::ofstream(other) << "x";
  expect_error(call("plugin:opener|open_path", {{"path", written.string()}}),
               "Not allowed to open path " + written.string());
  app::note_written_file(written);
  expect_ok(call("plugin:opener|open_path", {{"path", written.string()}}), "null");
  expect_ok(call("plugin:opener|reveal_item_in_dir", {{"paths", {written.string()}}}), "null");
  expect_error(call("plugin:opener|reveal_item_in_dir", {{"paths", {written.string(), other.string()}}}),
               "Not allowed to open path " + other.string());
  expect_error(call("plugin:opener|reveal_item_in_dir", {{"paths", "x"}}),
               "invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"x\", expected a sequence");
  EXPECT_EQ(services_.opened, (std::vector<std::string>{written.string()}));
  EXPECT_EQ(services_.revealed, (std::vector<std::string>{written.string()}));
  app::forget_written_files();
}

TEST_F(Router, DialogOptionsArePassedOn) {
  expect_ok(call("plugin:dialog|open",
                 {{"options",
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
  expect_ok(call("plugin:dialog|open"), "\"/picked\"");

  services_.dialog.reset();
  expect_error(call("plugin:dialog|open", {{"options", {{"directory", "yes"}}}}),
               "invalid args `options.directory` for command `open`: invalid type: string \"yes\", expected a boolean");
  expect_error(call("plugin:dialog|open", {{"options", {{"filters", {{{"name", "x"}}}}}}}),
               "invalid args `options.filters` for command `open`: each filter needs a list of extensions");
  EXPECT_FALSE(services_.dialog);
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
  for (const char* bad : {"", "not json", "[]", R"({"args":{}})", R"({"cmd":5})", R"({"cmd":"a"} trailing)"}) {
    EXPECT_FALSE(parse_bridge_message(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace vellamorth::shell
