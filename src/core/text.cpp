/*
 * Trims, counts, cuts and case-maps UTF-8 text. All but the case mapping walk the bytes with the
 * decoders of utf8.hpp, whose steps are at least one byte long, so the loops end on ill-formed
 * input too. Case mapping hands ICU one piece at a time and gathers the results in one string.
 */
#include "core/text.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utypes.h>

#include <climits>

#include "core/utf8.hpp"

namespace vellamorth::core {
namespace {

bool is_white_space(const Utf8Step& step) {
  return step.valid() && u_isUWhiteSpace(static_cast<UChar32>(step.code_point));
}

enum class Case { lower, upper };

// ICU takes 32-bit lengths; longer texts are mapped in pieces cut at code point boundaries.
void map_piece(Case c, std::string_view piece, std::string& out) {
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(piece.size()));
  // ICU calls do nothing when the status they are given already holds a failure, so it starts at
  // zero for each piece.
  UErrorCode status = U_ZERO_ERROR;
  const icu::StringPiece sp(piece.data(), static_cast<int32_t>(piece.size()));
  // "" is the root locale: no Turkish dotless i, no Lithuanian rules, whatever the process runs in.
  if (c == Case::lower) {
    icu::CaseMap::utf8ToLower("", 0, sp, sink, nullptr, status);
  } else {
    icu::CaseMap::utf8ToUpper("", 0, sp, sink, nullptr, status);
  }
  if (U_FAILURE(status)) {
    // Only memory exhaustion can fail here; keep the text rather than lose it.
    out.append(piece);
  }
}

std::string map_case(Case c, std::string_view s) {
  std::string out;
  out.reserve(s.size());
  constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
  while (!s.empty()) {
    std::size_t len = s.size();
    if (len > kMaxPiece) {
      len = kMaxPiece;
      while (len > 0 && (static_cast<unsigned char>(s[len]) & 0xC0U) == 0x80U) --len;
      // Without a boundary to cut at, a zero length would remove nothing from s and the loop would
      // never end.
      if (len == 0) len = kMaxPiece;
    }
    map_piece(c, s.substr(0, len), out);
    s.remove_prefix(len);
  }
  return out;
}

}  // namespace

std::string trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const Utf8Step step = decode_utf8_at(s, begin);
    if (!is_white_space(step)) break;
    begin += step.length;
  }
  std::size_t end = s.size();
  while (end > begin) {
    const Utf8Step step = decode_utf8_before(s, end);
    // The length test keeps end from dropping below begin, where the unsigned end - begin would
    // wrap. An all-blank text never gets here, as begin has already reached its end.
    if (!is_white_space(step) || step.length > end - begin) break;
    end -= step.length;
  }
  return std::string(s.substr(begin, end - begin));
}

bool is_blank(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const Utf8Step step = decode_utf8_at(s, i);
    if (!is_white_space(step)) return false;
    i += step.length;
  }
  return true;
}

std::string to_lower(std::string_view s) { return map_case(Case::lower, s); }

std::string to_upper(std::string_view s) { return map_case(Case::upper, s); }

std::size_t code_point_count(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); i += decode_utf8_at(s, i).length) ++count;
  return count;
}

std::string take_code_points(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  // With "éa" and n = 1, i moves to 2 and both bytes of "é" are kept.
  for (std::size_t taken = 0; taken < n && i < s.size(); ++taken) i += decode_utf8_at(s, i).length;
  return std::string(s.substr(0, i));
}

}  // namespace vellamorth::core
