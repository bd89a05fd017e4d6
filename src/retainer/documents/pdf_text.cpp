/*
 * Reduces UTF-8 text to ASCII and cuts it into lines. Wrapping and the undoing of HTML both pass
 * their text through pdf_safe_text, which decodes one character at a time and looks up its
 * replacement. Because the result is ASCII, one byte is one printed character, and widths can be
 * compared with string sizes.
 */
#include "retainer/documents/pdf_text.hpp"

#include <array>

#include "core/text.hpp"
#include "core/utf8.hpp"

namespace vellamorth::retainer {
namespace {

// U+00C0..U+017F, one base letter per character; '?' has no ASCII form and '*' stands for the
// two-letter forms handled in `latin_form`.
constexpr std::string_view kLatin =
    // U+00C0..U+00FF
    "AAAAAA*CEEEEIIIIDNOOOOO?OUUUUY?*"
    "aaaaaa*ceeeeiiiidnooooo?ouuuuy?y"
    // U+0100..U+017F
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlLlLlNnNnNnn??OoOoOo**RrRrRrSsSsSsSsTtTtTt"
    "UuUuUuUuUuUuWwYyYZzZzZz?";
// The table is indexed by code point minus 0xC0, so one letter too few or too many would shift all
// that follow. For "é" (0xE9) the index is 41, the tenth letter of the second row, "e".
static_assert(kLatin.size() == 0x180 - 0xC0);

// Control characters such as tabs pass through unchanged; wrap_pdf_text relies on that to break at
// them.
void append_form(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  if (c >= 0xC0 && c < 0x180) {
    const char base = kLatin[c - 0xC0];
    if (base != '*') {
      out += base;
      return;
    }
    // Each '*' in the table needs its own case here, or it would print as "oe".
    switch (c) {
      case 0xC6:
        out += "AE";
        return;
      case 0xE6:
        out += "ae";
        return;
      case 0xDF:
        out += "ss";
        return;
      case 0x152:
        out += "OE";
        return;
      default:
        out += "oe";
        return;  // U+0153
    }
  }
  switch (c) {
    case 0xA0:
      out += ' ';
      return;
    case 0xA3:
      out += "GBP";
      return;
    case 0xA5:
      out += "JPY";
      return;
    case 0x2013:
    case 0x2014:
      out += '-';
      return;
    case 0x2018:
    case 0x2019:
      out += '\'';
      return;
    case 0x201C:
    case 0x201D:
      out += '"';
      return;
    case 0x20AC:
      out += "EUR";
      return;
    default:
      out += '?';
      return;
  }
}

bool is_word_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Inserted text is not searched again. `from` must not be empty, or the search would never
// advance.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at; (at = s.find(from, start)) != std::string::npos; start = at + from.size()) {
    out.append(s, start, at - start);
    out += to;
  }
  // After a match `start` is past zero, so zero means nothing was found and the string stays as it
  // is.
  if (start == 0) return;
  out.append(s, start);
  s = std::move(out);
}

}  // namespace

std::string pdf_safe_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const core::Utf8Step step = core::decode_utf8_at(text, i);
    i += step.length;
    if (!step.valid()) {
      out += '?';
    } else if (step.code_point == U'\n' || step.code_point == U'\r') {
      out += ' ';
    } else {
      append_form(out, step.code_point);
    }
  }
  return out;
}

std::vector<std::string> wrap_pdf_text(std::string_view text, std::size_t width) {
  // Made safe before measuring, so that expansions count at their printed length: "€" takes three
  // places. Line breaks are blanks by now and separate words like the others.
  const std::string safe = pdf_safe_text(text);
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < safe.size();) {
    if (is_word_space(safe[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < safe.size() && !is_word_space(safe[end])) ++end;
    const std::string_view word(safe.data() + i, end - i);
    // The first word of a line is taken whatever its length, so a word wider than `width` is kept
    // whole and no empty line is produced.
    if (line.empty()) {
      // The 1 is the joining blank: "hello world" needs 5 + 1 + 5 = 11, so it stays on one line at
      // width 11 and breaks at width 10.
      line = word;
    } else if (line.size() + 1 + word.size() <= width) {
      line += ' ';
      line += word;
    } else {
      lines.push_back(std::move(line));
      line = word;
    }
    i = end;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> html_to_plain_lines(std::string_view html) {
  std::string text(html);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kUndo{{
      {"&amp;", "&"},
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&quot;", "\""},
      {"<br />", "\n"},
      {"<br>", "\n"},
  }};
  // This has to come before the split below, because the break tags only become line feeds here.
  for (const auto& [from, to] : kUndo) replace_all(text, from, to);

  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view raw(text.data() + start, end - start);
    if (end < text.size() && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string line = pdf_safe_text(raw);
    // Tested on the safe text, so a line holding only no-break spaces, which have become blanks,
    // is dropped too.
    if (!core::is_blank(line)) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace vellamorth::retainer
