#include "core/utf8.hpp"

namespace vellamorth::core {
namespace {

constexpr char32_t kInvalid = static_cast<char32_t>(-1);

bool is_trail(unsigned char b) { return (b & 0xC0U) == 0x80U; }

}  // namespace

Utf8Step decode_utf8_at(std::string_view s, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  const std::size_t avail = s.size() - pos;
  const unsigned char b0 = p[0];
  if (b0 < 0x80U) return {b0, 1};

  std::size_t need = 0;      // trail bytes after the lead
  unsigned char lo = 0x80U;  // allowed range of the first trail byte
  unsigned char hi = 0xBFU;
  char32_t cp = 0;
  if (b0 >= 0xC2U && b0 <= 0xDFU) {
    need = 1;
    cp = b0 & 0x1FU;
  } else if (b0 >= 0xE0U && b0 <= 0xEFU) {
    need = 2;
    cp = b0 & 0x0FU;
    if (b0 == 0xE0U) lo = 0xA0U;  // no overlong forms
    if (b0 == 0xEDU) hi = 0x9FU;  // no surrogates
  } else if (b0 >= 0xF0U && b0 <= 0xF4U) {
    need = 3;
    cp = b0 & 0x07U;
    if (b0 == 0xF0U) lo = 0x90U;  // no overlong forms
    if (b0 == 0xF4U) hi = 0x8FU;  // nothing above U+10FFFF
  } else {
    return {kInvalid, 1};  // a trail byte, C0, C1 or F5..FF
  }

  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= avail) return {kInvalid, i};
    const unsigned char b = p[i];
    const bool ok = i == 1 ? (b >= lo && b <= hi) : is_trail(b);
    if (!ok) return {kInvalid, i};
    cp = (cp << 6) | (b & 0x3FU);
  }
  return {cp, need + 1};
}

Utf8Step decode_utf8_before(std::string_view s, std::size_t end) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  // The lead byte is the nearest byte that is not a trail byte, at most four bytes back.
  for (std::size_t k = 1; k <= 4 && k <= end; ++k) {
    if (!is_trail(p[end - k])) {
      const Utf8Step step = decode_utf8_at(s.substr(0, end), end - k);
      if (step.valid() && step.length == k) return step;
      break;
    }
  }
  return {kInvalid, 1};
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Plain ASCII runs are the common case.
    if (static_cast<unsigned char>(s[i]) < 0x80U) {
      ++i;
      continue;
    }
    const Utf8Step step = decode_utf8_at(s, i);
    if (!step.valid()) return false;
    i += step.length;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const Utf8Step step = decode_utf8_at(s, pos);
    if (step.valid()) {
      out.append(s.substr(pos, step.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    pos += step.length;
  }
  return out;
}

}  // namespace vellamorth::core
