/*
 * Checks how the launcher entry gets into the GNOME favourites list by way of the gsettings
 * program. The first test feeds list texts straight to the function that works out the new list.
 * The DockPinTest cases put a scripted gsettings on PATH, call the installer, and then compare the
 * recorded calls, which shows both what was written and whether anything was written at all.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "desktop/installer.hpp"
#include "desktop/stand_ins.hpp"
#include "test_env.hpp"

namespace vellamorth::desktop {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr const char* kGet = "gsettings [get] [org.gnome.shell] [favorite-apps]";

// The whole list is one argument, so it stands in a single pair of brackets in the call log,
// spaces and commas included.
std::string set_call(const std::string& list) {
  return "gsettings [set] [org.gnome.shell] [favorite-apps] [" + list + "]";
}

// A next of nullopt means that there is nothing to write. The entry has to match a whole item:
// 'old-vellamorth.desktop' contains the name but does not count, so the entry is still appended.
TEST(Favourites, TheEntryIsAppendedAtTheEndUnlessItIsThere) {
  struct Case {
    const char* current;
    std::optional<std::string> next;
  } cases[] = {
      {"['files.desktop', 'browser.desktop']", "['files.desktop', 'browser.desktop', 'vellamorth.desktop']"},
      {"@as []", "['vellamorth.desktop']"},
      {"[]", "['vellamorth.desktop']"},
      {"['browser.desktop',]", "['browser.desktop', 'vellamorth.desktop']"},
      {"['browser.desktop' ]", "['browser.desktop', 'vellamorth.desktop']"},
      {"['old-vellamorth.desktop']", "['old-vellamorth.desktop', 'vellamorth.desktop']"},
      {"['vellamorth.desktop']", std::nullopt},
      {"['a.desktop', 'vellamorth.desktop', 'b.desktop']", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(installer::favourites_with_entry(c.current), c.next) << c.current;
}

class DockPinTest : public testing::Test {
 protected:
  // A gsettings whose "get" prints `list` and ends with `get_status`, and whose "set" ends with
  // `set_status`.
  void gsettings(const std::string& list, int get_status = 0, int set_status = 0) {
    // The list lands inside double quotes in the script, so its single quotes reach printf
    // untouched. A list with a double quote, a dollar sign or a backtick would be changed by the
    // shell.
    stand_ins.add("gsettings", "case \"$1\" in get) printf '%s\\n' \"" + list + "\"; exit " +
                                   std::to_string(get_status) + ";; *) exit " + std::to_string(set_status) + ";; esac");
  }

  TempEnv env;
  // Must be declared after env, from which it is built.
  test::StandIns stand_ins{env};
};

TEST_F(DockPinTest, AppendsTheEntryToTheListGsettingsPrinted) {
  gsettings("['files.desktop', 'browser.desktop']");
  EXPECT_TRUE(installer::is_dock_pin_available());
  ASSERT_TRUE(installer::pin_to_dock().ok());
  // kGet comes twice because the availability check runs a get of its own and pin_to_dock() then
  // reads the list afresh.
  EXPECT_THAT(stand_ins.calls(),
              ElementsAre(kGet, kGet, set_call("['files.desktop', 'browser.desktop', 'vellamorth.desktop']")));
}

TEST_F(DockPinTest, AnEmptyListBecomesTheEntryAlone) {
  gsettings("  @as []  ");
  ASSERT_TRUE(installer::pin_to_dock().ok());
  EXPECT_THAT(stand_ins.calls(), ElementsAre(kGet, set_call("['vellamorth.desktop']")));
}

TEST_F(DockPinTest, AListThatHoldsTheEntryIsLeftAlone) {
  gsettings("['files.desktop', 'vellamorth.desktop']");
  ASSERT_TRUE(installer::pin_to_dock().ok());
  EXPECT_THAT(stand_ins.calls(), ElementsAre(kGet));
}

TEST_F(DockPinTest, AFailingGetMeansNotAvailable) {
  gsettings("", 1);
  EXPECT_FALSE(installer::is_dock_pin_available());
  EXPECT_EQ(installer::pin_to_dock().error(), "gsettings not available");
  EXPECT_THAT(stand_ins.calls(), ElementsAre(kGet, kGet));
}

TEST_F(DockPinTest, AFailingSetIsReported) {
  gsettings("['files.desktop']", 0, 1);
  EXPECT_EQ(installer::pin_to_dock().error(), "gsettings not available");
  EXPECT_THAT(stand_ins.calls(), ElementsAre(kGet, set_call("['files.desktop', 'vellamorth.desktop']")));
}

TEST_F(DockPinTest, AGsettingsThatHangsCountsAsFailedAfterTheLimit) {
  stand_ins.add("gsettings", "sleep 2");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(installer::is_dock_pin_available(150ms));
  EXPECT_EQ(installer::pin_to_dock(150ms).error(), "gsettings not available");
  // Two waits of 150ms come to about 300ms, while sitting out even one "sleep 2" would break the
  // bound.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);

  // Only the set hangs.
  stand_ins.add("gsettings", "case \"$1\" in get) echo \"['a.desktop']\";; *) sleep 2;; esac");
  EXPECT_EQ(installer::pin_to_dock(150ms).error(), "gsettings not available");
}

TEST_F(DockPinTest, WithoutGsettingsTheSystemsErrorText) {
  // No gsettings was added to this folder and the system folders are off PATH, so the program
  // cannot start. That gives the system's text, unlike a gsettings that starts and then fails.
  env.set("PATH", std::optional<std::string>(stand_ins.dir().string()));
  EXPECT_FALSE(installer::is_dock_pin_available());
  EXPECT_EQ(installer::pin_to_dock().error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vellamorth::desktop
