/*
 * Checks the update check from the inside out: parsing and comparing versions, then fetching a
 * manifest over HTTP, then the command that the page calls. The fetch runs on a main context in
 * another thread, and check() blocks the test thread on a future until the callback delivers an
 * offer or nothing. Local servers supply good, broken, oversized and stalled answers, so failures
 * of the network and of the content are both seen to end as no offer. The command tests add the
 * address from the settings file and the form of the reply.
 */
#include "app/update_check.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "app/commands_update.hpp"
#include "app/main_context_thread.hpp"
#include "app/transport.hpp"
#include "app/update_server.hpp"
#include "retainer/config.hpp"
#include "test_env.hpp"

namespace vellamorth::app {
namespace {

using namespace std::chrono_literals;
using Answer = test::UpdateServer::Answer;
using nlohmann::json;

// A part that is not wholly a number counts as 0 and leaves the others alone: in "1.2.3-beta" the
// third part is "3-beta", giving {1, 2, 0}. Missing parts are 0 and a fourth is ignored. One
// leading plus sign is accepted, a second is not. 4294967295 is the largest 32-bit value; one more
// does not wrap round but makes that part 0.
TEST(ParseVersion, ReadsThreeUnsignedNumbers) {
  struct Case {
    const char* text;
    VersionTriple v;
  } cases[] = {
      {"1.2.3", {1, 2, 3}},
      {"1.2", {1, 2, 0}},
      {"1.2.3.4", {1, 2, 3}},
      {"1.2.3-beta", {1, 2, 0}},
      {"v1.2.3", {0, 2, 3}},
      {" 1.2.3", {0, 2, 3}},
      {"1.2.3 ", {1, 2, 0}},
      {"+1.2.3", {1, 2, 3}},
      {"++1.2.3", {0, 2, 3}},
      {"-1.2.3", {0, 2, 3}},
      {"+.1", {0, 1, 0}},
      {"1..3", {1, 0, 3}},
      {"01.002.3", {1, 2, 3}},
      {"4294967295.0.1", {4294967295u, 0, 1}},
      {"4294967296.1.1", {0, 1, 1}},
      {"99999999999999999999.1.1", {0, 1, 1}},
      {"١.2.3", {0, 2, 3}},  // only the digits 0 to 9
      {"", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const VersionTriple v = parse_version(c.text);
    EXPECT_EQ(v, c.v) << "'" << c.text << "' gave " << v.major << "." << v.minor << "." << v.patch;
  }
}

// The comparison is by number, not by text: 1.10.0 is newer than 1.9.99 although "1" sorts before
// "9". Because of the parsing rules, "1.2.3-beta" equals 1.2.0 and is not newer than it, and an
// empty running version counts as 0.0.0, which 0.0.1 beats and 0.0.0 does not.
TEST(ParseVersion, NewerComparesNumbersInOrder) {
  struct Case {
    const char* manifest;
    const char* running;
    bool newer;
  } cases[] = {
      {"0.1.10", "0.1.9", true},  {"1.0", "0.9.9", true},     {"v0.2.0", "0.1.0", true},
      {"0.1.1", "0.1.0", true},   {"0.0.1", "", true},        {"0.1.0", "0.1.0", false},
      {"0.1.0", "0.1.1", false},  {"0.0.0", "", false},       {"1.2.3-beta", "1.2.0", false},
      {"2.0.0", "1.99.99", true}, {"1.10.0", "1.9.99", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_version(c.manifest) > parse_version(c.running), c.newer) << c.manifest << " vs " << c.running;
  }
}

// The check's result, waited for on the test's thread while the main context runs elsewhere.
std::optional<UpdateOffer> check(std::string url, std::string running, UpdateLimits limits = {}) {
  // The callback writes to this local promise by reference, so the function must not return before
  // the callback has run.
  std::promise<std::optional<UpdateOffer>> result;
  auto got = result.get_future();
  check_for_update(
      std::move(url), std::move(running),
      [&result](std::optional<UpdateOffer> offer) { result.set_value(std::move(offer)); }, limits);
  // The wait is bounded so that a check that hangs ends the test program after 20 seconds with a
  // message.
  if (got.wait_for(20s) != std::future_status::ready) {
    ADD_FAILURE() << "the check did not finish";
    std::abort();  // `result` would be written after it is gone
  }
  return got.get();
}

// Both texts go into the JSON without escaping, so they must not contain quotes or backslashes.
std::string manifest(const std::string& version, const std::string& url) {
  return R"({"version":")" + version + R"(","platforms":{"linux-x86_64":{"url":")" + url + R"("}}})";
}

class UpdateCheckTest : public testing::Test {
 protected:
  TempEnv env;
  // Runs the main context on a thread of its own, since the test thread is blocked in check().
  // Declared after env, it is stopped before the temporary environment is removed.
  MainContextThread main_context;
};

TEST_F(UpdateCheckTest, OnlyANewerVersionWithADownloadAddressIsAnOffer) {
  const std::string dl = "https://example.test/Vellamorth-0.1.1.AppImage";
  const std::string newer = manifest("0.1.1", dl);
  // The error answers /404 and /500 carry the valid newer manifest, so it is the status that
  // refuses them; 203 is a success like 200. Most of the others break one thing in the manifest: a
  // member missing, null, empty or of the wrong type. /extra holds unknown members that have to be
  // ignored.
  test::UpdateServer server({
      {"/newer", {200, newer}},
      {"/accepted", {203, newer}},
      {"/moved", {302, "", "/newer"}},
      {"/404", {404, newer}},
      {"/500", {500, newer}},
      {"/html", {200, "<html>not a manifest</html>"}},
      {"/empty", {200, ""}},
      {"/trailing", {200, newer + " x"}},
      {"/no-version", {200, R"({"platforms":{"linux-x86_64":{"url":"u"}}})"}},
      {"/null-version", {200, R"({"version":null,"platforms":{"linux-x86_64":{"url":"u"}}})"}},
      {"/numeric-version", {200, R"({"version":2,"platforms":{"linux-x86_64":{"url":"u"}}})"}},
      {"/no-platforms", {200, R"({"version":"0.2.0"})"}},
      {"/no-url", {200, R"({"version":"0.2.0","platforms":{"linux-x86_64":{}}})"}},
      {"/empty-url", {200, manifest("0.2.0", "")}},
      {"/numeric-url", {200, R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":5}}})"}},
      {"/platform-not-object", {200, R"({"version":"0.2.0","platforms":{"linux-x86_64":"u"}})"}},
      {"/platforms-as-list", {200, R"({"version":"0.2.0","platforms":[{"url":"u"}]})"}},
      {"/manifest-as-list", {200, R"(["0.2.0",{"linux-x86_64":{"url":"u"}}])"}},
      {"/other-platform", {200, R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"u"}}})"}},
      {"/extra",
       {200, R"({"name":"Vellamorth","version":"0.2.0","notes":{"a":[1,{"b":null}]},"platforms":)"
             R"({"darwin":{"url":"m"},"linux-x86_64":{"sha256":"ab","url":"  https://x.test/v "}}})"}},
      {"/v-prefix", {200, manifest("v0.2.0", dl)}},
  });
  // The offer repeats the manifest's own texts: "v0.2.0" keeps its v though it is compared as
  // 0.2.0, and the address in /extra keeps its spaces. /missing is not among the server's answers
  // and gets a 404.
  struct Case {
    const char* path;
    const char* running;
    std::optional<UpdateOffer> offer;
  } cases[] = {
      {"/newer", "0.1.0", UpdateOffer{"0.1.1", dl}},
      {"/newer", "0.1.1", std::nullopt},
      {"/newer", "0.2.0", std::nullopt},
      {"/newer", "", UpdateOffer{"0.1.1", dl}},
      {"/accepted", "0.1.0", UpdateOffer{"0.1.1", dl}},
      {"/moved", "0.1.0", UpdateOffer{"0.1.1", dl}},
      {"/404", "0.1.0", std::nullopt},
      {"/500", "0.1.0", std::nullopt},
      {"/missing", "0.1.0", std::nullopt},
      {"/html", "0.1.0", std::nullopt},
      {"/empty", "0.1.0", std::nullopt},
      {"/trailing", "0.1.0", std::nullopt},
      {"/no-version", "0.1.0", std::nullopt},
      {"/null-version", "0.1.0", std::nullopt},
      {"/numeric-version", "0.1.0", std::nullopt},
      {"/no-platforms", "0.1.0", std::nullopt},
      {"/no-url", "0.1.0", std::nullopt},
      {"/empty-url", "0.1.0", std::nullopt},
      {"/numeric-url", "0.1.0", std::nullopt},
      {"/platform-not-object", "0.1.0", std::nullopt},
      {"/platforms-as-list", "0.1.0", std::nullopt},
      {"/manifest-as-list", "0.1.0", std::nullopt},
      {"/other-platform", "0.1.0", std::nullopt},
      {"/extra", "0.1.0", UpdateOffer{"0.2.0", "  https://x.test/v "}},
      {"/v-prefix", "0.1.0", UpdateOffer{"v0.2.0", dl}},
  };
  for (const Case& c : cases) EXPECT_EQ(check(server.url(c.path), c.running), c.offer) << c.path << " " << c.running;
}

// The last address is a well-formed HTTP one on port 1, where a server is not expected: it stands
// for a failed connection, while the others fail on their scheme, host or form.
TEST_F(UpdateCheckTest, AddressesThatAreNotHttpAreNoRequest) {
  for (const char* url : {"not a url", "file:///etc/passwd", "ftp://127.0.0.1/latest.json", "http://", "/latest.json",
                          "//127.0.0.1/latest.json", "http://127.0.0.1:1/latest.json"}) {
    EXPECT_EQ(check(url, "0.1.0"), std::nullopt) << url;
  }
}

TEST_F(UpdateCheckTest, ABodyOverTheLimitIsNoOffer) {
  const std::string head = manifest("9.0.0", "u");
  // 1 << 20 is 1048576 bytes. JSON allows spaces after the value, so the padding brings the body
  // to exactly that size and leaves it valid; one more space is the whole difference between an
  // offer and none.
  const std::size_t limit = std::size_t{1} << 20;
  test::UpdateServer server({
      {"/at-limit", {200, head + std::string(limit - head.size(), ' ')}},
      {"/over-limit", {200, head + std::string(limit - head.size() + 1, ' ')}},
  });
  EXPECT_EQ(check(server.url("/at-limit"), "0.1.0"), (UpdateOffer{"9.0.0", "u"}));
  EXPECT_EQ(check(server.url("/over-limit"), "0.1.0"), std::nullopt);
  // The body that has just passed is refused under a limit of 1000 bytes, so the third value of
  // the limits really is what decides.
  EXPECT_EQ(check(server.url("/at-limit"), "0.1.0", UpdateLimits{15s, 30s, 1000}), std::nullopt);
}

TEST_F(UpdateCheckTest, AServerThatNeverAnswersEndsAtTheLimits) {
  const test::QuietServer silent;
  auto started = std::chrono::steady_clock::now();
  // The first limit is for the wait between reads, the second for the whole check. Here 300 ms in
  // all must win over 15 s, and ending within 5 s shows that it did.
  EXPECT_EQ(check(silent.url("/latest.json"), "0.1.0", UpdateLimits{15s, 300ms}), std::nullopt);  // in all
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  started = std::chrono::steady_clock::now();
  // Now the roles are swapped: one second without data has to end the check long before the 30
  // seconds allowed in all.
  EXPECT_EQ(check(silent.url("/latest.json"), "0.1.0", UpdateLimits{1s, 30s}), std::nullopt);  // between reads
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);

  // The answer starts and then stops.
  const test::QuietServer stalling("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"version\":");
  started = std::chrono::steady_clock::now();
  EXPECT_EQ(check(stalling.url("/latest.json"), "0.1.0", UpdateLimits{15s, 300ms}), std::nullopt);
  // The server handles one connection at a time, so this request is answered once the client has
  // closed the previous one. The 10 seconds cover both checks.
  EXPECT_EQ(check(stalling.url("/latest.json"), "0.1.0", UpdateLimits{1s, 30s}), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// The command as the page calls it, with the address from the settings file.
class CheckForUpdateCommandTest : public testing::Test {
 protected:
  CheckForUpdateCommandTest() { register_update_commands(table); }
  // Stops the workers while the store, the table and the transport still exist; the members are
  // destroyed after this body.
  ~CheckForUpdateCommandTest() override { runtime.shutdown(); }

  void set_address(const std::string& url) {
    // Starts from the defaults, so the address is the one setting that differs. The file lands in
    // the temporary environment. A failed ASSERT leaves this helper but not the test that called
    // it.
    retainer::Config c = retainer::default_config();
    c.update_source_url = url;
    ASSERT_TRUE(retainer::Config::save(c).ok());
  }

  Reply call(json args) {
    // Taken before the dispatch, as the reply can come from another thread before dispatch_command
    // returns.
    const std::size_t before = transport.count();
    EXPECT_TRUE(dispatch_command(table, ctx, transport.call("check_for_update", std::move(args))));
    EXPECT_TRUE(transport.wait_for(before + 1));
    return transport.received().back().reply;
  }

  TempEnv env;
  Runtime runtime{2};
  StoreState store{retainer::DataStore{}};
  AppContext ctx{runtime, store};
  CommandTable table;
  test::Transport transport;
};

TEST_F(CheckForUpdateCommandTest, RepliesTheOfferOrNull) {
  // The request needs a running main context, which this fixture, unlike the one above, leaves to
  // the test.
  MainContextThread main_context;
  test::UpdateServer server({{"/latest.json", {200, manifest("0.1.1", "https://example.test/v")}}});
  // The spaces and the newline around the address must be trimmed before it is used, or the
  // request would fail and the reply be null.
  set_address("  " + server.url("/latest.json") + "\n");

  Reply r = call(json{{"currentVersion", "0.1.0"}});
  EXPECT_TRUE(r.ok);
  // An offer is a JSON array of two texts, version first and address second; no offer is null, and
  // still a successful reply.
  EXPECT_EQ(r.body, R"(["0.1.1","https://example.test/v"])");
  r = call(json{{"currentVersion", "0.1.1"}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.body, "null");

  // The store stays free while a check waits.
  EXPECT_EQ(store.waiting(), 0u);
}

TEST_F(CheckForUpdateCommandTest, ABlankAddressRepliesNullWithoutARequest) {
  // No main context runs here: a request could not even start.
  set_address(" \t ");
  // The helper waits for the reply, so getting one at all shows that the blank address is settled
  // without the main context.
  const Reply r = call(json{{"currentVersion", "0.1.0"}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.body, "null");
}

TEST_F(CheckForUpdateCommandTest, OnlyABadArgumentIsAnError) {
  // With an empty address a well-formed call would reply null, so the errors below come from the
  // arguments alone.
  set_address("");
  Reply r = call(json::object());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.body,
            "invalid args `currentVersion` for command `check_for_update`: command check_for_update missing required "
            "key currentVersion");
  r = call(json{{"currentVersion", 1}});
  EXPECT_FALSE(r.ok);
  // Just the start is compared for the wrong type; the part after the colon is left open.
  EXPECT_THAT(r.body, testing::StartsWith("invalid args `currentVersion` for command `check_for_update`: "));
}

}  // namespace
}  // namespace vellamorth::app
