#include "shell/permission_gate.hpp"

#include <gtest/gtest.h>

namespace vellamorth::shell {
namespace {

TEST(PermissionGate, GrantsTheFivePluginCommandsOnlyToMainWithOurPage) {
  const Caller main_ours{"main", true};
  const Caller main_foreign{"main", false};
  const Caller other_ours{"settings", true};
  struct Case {
    const char* command;
    Caller caller;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:app|version", main_ours, true},
      {"plugin:dialog|open", main_ours, true},
      {"plugin:opener|open_url", main_ours, true},
      {"plugin:opener|reveal_item_in_dir", main_ours, true},
      {"plugin:opener|open_path", main_ours, true},
      // Other commands of the same services are not granted.
      {"plugin:dialog|save", main_ours, false},
      {"plugin:dialog|message", main_ours, false},
      {"plugin:app|name", main_ours, false},
      {"plugin:fs|read_file", main_ours, false},
      // Names are compared exactly.
      {"plugin:app|Version", main_ours, false},
      {"plugin:app|version ", main_ours, false},
      // A page loaded from elsewhere, or another window, is granted nothing.
      {"plugin:app|version", main_foreign, false},
      {"plugin:app|version", other_ours, false},
      // The program's own commands are not under this control.
      {"get_config", main_ours, true},
      {"get_config", other_ours, true},
      {"plugin", main_ours, true},
  };
  for (const Case& c : cases) {
    auto refusal = check_permission(c.command, c.caller);
    EXPECT_EQ(!refusal.has_value(), c.allowed) << c.command << " from " << c.caller.window_label;
    if (refusal) {
      EXPECT_EQ(*refusal, std::string("Command ") + c.command + " not allowed by ACL");
    }
  }
}

}  // namespace
}  // namespace vellamorth::shell
