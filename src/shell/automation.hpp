#pragma once
// WebDriver's way into window "main", for the program's end-to-end tests only: a test executable
// turns it on through `Builder::allow_automation`; the shipped program never does.
#include <webkit2/webkit2.h>

#include "shell/shell.hpp"

namespace vellamorth::shell {

// Allows automation on `context` and answers each automation session it starts: the session gets
// the application's name and version, and its request for a browsing context gets `view`, which
// must have been created with "is-controlled-by-automation" set. When the session closes that
// browsing context, the view's window closes, so the program ends as when its user closes it.
void allow_automation(WebKitWebContext* context, WebKitWebView* view, const PackageInfo& package);

}  // namespace vellamorth::shell
