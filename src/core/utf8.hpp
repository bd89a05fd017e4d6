#pragma once
// Strict UTF-8 checking and decoding (Unicode's well-formed byte sequences: no overlong forms,
// no surrogates, nothing above U+10FFFF).
#include <cstddef>
#include <string>
#include <string_view>

namespace vellamorth::core {

bool is_valid_utf8(std::string_view s);

// One step of decoding. `length` is the number of bytes consumed (at least 1 when input remains);
// `code_point` is -1 when those bytes are an ill-formed sequence (the longest prefix of a
// well-formed sequence, or one stray byte).
struct Utf8Step {
  char32_t code_point;
  std::size_t length;
  bool valid() const { return code_point != static_cast<char32_t>(-1); }
};

// Decodes the code point that starts at byte `pos` of `s` (pos < s.size()).
Utf8Step decode_utf8_at(std::string_view s, std::size_t pos);

// Decodes the code point that ends right before byte `end` of `s` (end > 0): the last code point
// of s.substr(0, end). An ill-formed tail comes back as one invalid step of one byte.
Utf8Step decode_utf8_before(std::string_view s, std::size_t end);

// `s` with every ill-formed sequence (as decode_utf8_at steps over it) replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view s);

}  // namespace vellamorth::core
