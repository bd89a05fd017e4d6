#pragma once
// The text of an operating system error as the user sees it: "{description} (os error {number})",
// with the untranslated description, whatever locale the process runs in.
#include <string>

namespace vellamorth::core {

std::string os_error_text(int errnum);

}  // namespace vellamorth::core
