/*
 * Compares base64() with the expected padded encodings for inputs of zero to six bytes.
 */
#include "core/base64.hpp"

#include <gtest/gtest.h>

namespace vellamorth::core {
namespace {

TEST(Base64, Rfc4648Vectors) {
  // The last input states its length, 3, because its final byte is NUL.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string_view("\xfb\xff\x00", 3), "+/8A"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base64(in), out) << in;
}

}  // namespace
}  // namespace vellamorth::core
