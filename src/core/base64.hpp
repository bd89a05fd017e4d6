#pragma once
// Standard Base64 (RFC 4648: "+" and "/", "=" padding, no line breaks).
#include <string>
#include <string_view>

namespace vellamorth::core {

void append_base64(std::string& out, std::string_view bytes);
std::string base64(std::string_view bytes);

}  // namespace vellamorth::core
