// Text for the PDF's standard fonts: the ASCII conversion, wrapping and the HTML fragments.
#include "retainer/documents/pdf_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "retainer/documents/money.hpp"

namespace vellamorth::retainer {
namespace {

using Lines = std::vector<std::string>;

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Every row of the conversion: the characters it names (single code points and inclusive ranges)
// and what each becomes.
TEST(PdfSafeText, EveryRowOfTheConversion) {
  struct Row {
    std::vector<std::pair<char32_t, char32_t>> chars;
    const char* form;
  };
  const std::vector<Row> rows = {
      {{{0xA0, 0xA0}}, " "},
      {{{0x2013, 0x2014}}, "-"},
      {{{0x2018, 0x2019}}, "'"},
      {{{0x201C, 0x201D}}, "\""},
      {{{0x20AC, 0x20AC}}, "EUR"},
      {{{0xA3, 0xA3}}, "GBP"},
      {{{0xA5, 0xA5}}, "JPY"},
      {{{0xC6, 0xC6}}, "AE"},
      {{{0xE6, 0xE6}}, "ae"},
      {{{0xDF, 0xDF}}, "ss"},
      {{{0x152, 0x152}}, "OE"},
      {{{0x153, 0x153}}, "oe"},
      {{{0xC0, 0xC5}, {0x100, 0x100}, {0x102, 0x102}, {0x104, 0x104}}, "A"},
      {{{0xE0, 0xE5}, {0x101, 0x101}, {0x103, 0x103}, {0x105, 0x105}}, "a"},
      {{{0xC7, 0xC7}, {0x106, 0x106}, {0x108, 0x108}, {0x10A, 0x10A}, {0x10C, 0x10C}}, "C"},
      {{{0xE7, 0xE7}, {0x107, 0x107}, {0x109, 0x109}, {0x10B, 0x10B}, {0x10D, 0x10D}}, "c"},
      {{{0xD0, 0xD0}, {0x10E, 0x10E}, {0x110, 0x110}}, "D"},
      {{{0xF0, 0xF0}, {0x10F, 0x10F}, {0x111, 0x111}}, "d"},
      {{{0xC8, 0xCB}, {0x112, 0x112}, {0x114, 0x114}, {0x116, 0x116}, {0x118, 0x118}, {0x11A, 0x11A}}, "E"},
      {{{0xE8, 0xEB}, {0x113, 0x113}, {0x115, 0x115}, {0x117, 0x117}, {0x119, 0x119}, {0x11B, 0x11B}}, "e"},
      {{{0x11C, 0x11C}, {0x11E, 0x11E}, {0x120, 0x120}, {0x122, 0x122}}, "G"},
      {{{0x11D, 0x11D}, {0x11F, 0x11F}, {0x121, 0x121}, {0x123, 0x123}}, "g"},
      {{{0x124, 0x124}, {0x126, 0x126}}, "H"},
      {{{0x125, 0x125}, {0x127, 0x127}}, "h"},
      {{{0xCC, 0xCF}, {0x128, 0x128}, {0x12A, 0x12A}, {0x12C, 0x12C}, {0x12E, 0x12E}, {0x130, 0x130}}, "I"},
      {{{0xEC, 0xEF}, {0x129, 0x129}, {0x12B, 0x12B}, {0x12D, 0x12D}, {0x12F, 0x12F}, {0x131, 0x131}}, "i"},
      {{{0x134, 0x134}}, "J"},
      {{{0x135, 0x135}}, "j"},
      {{{0x136, 0x136}}, "K"},
      {{{0x137, 0x138}}, "k"},
      {{{0x139, 0x139}, {0x13B, 0x13B}, {0x13D, 0x13D}, {0x13F, 0x13F}, {0x141, 0x141}}, "L"},
      {{{0x13A, 0x13A}, {0x13C, 0x13C}, {0x13E, 0x13E}, {0x140, 0x140}, {0x142, 0x142}}, "l"},
      {{{0xD1, 0xD1}, {0x143, 0x143}, {0x145, 0x145}, {0x147, 0x147}}, "N"},
      {{{0xF1, 0xF1}, {0x144, 0x144}, {0x146, 0x146}, {0x148, 0x149}}, "n"},
      {{{0xD2, 0xD6}, {0xD8, 0xD8}, {0x14C, 0x14C}, {0x14E, 0x14E}, {0x150, 0x150}}, "O"},
      {{{0xF2, 0xF6}, {0xF8, 0xF8}, {0x14D, 0x14D}, {0x14F, 0x14F}, {0x151, 0x151}}, "o"},
      {{{0x154, 0x154}, {0x156, 0x156}, {0x158, 0x158}}, "R"},
      {{{0x155, 0x155}, {0x157, 0x157}, {0x159, 0x159}}, "r"},
      {{{0x15A, 0x15A}, {0x15C, 0x15C}, {0x15E, 0x15E}, {0x160, 0x160}}, "S"},
      {{{0x15B, 0x15B}, {0x15D, 0x15D}, {0x15F, 0x15F}, {0x161, 0x161}}, "s"},
      {{{0x162, 0x162}, {0x164, 0x164}, {0x166, 0x166}}, "T"},
      {{{0x163, 0x163}, {0x165, 0x165}, {0x167, 0x167}}, "t"},
      {{{0xD9, 0xDC}, {0x168, 0x168}, {0x16A, 0x16A}, {0x16C, 0x16C}, {0x16E, 0x16E}, {0x170, 0x170}, {0x172, 0x172}},
       "U"},
      {{{0xF9, 0xFC}, {0x169, 0x169}, {0x16B, 0x16B}, {0x16D, 0x16D}, {0x16F, 0x16F}, {0x171, 0x171}, {0x173, 0x173}},
       "u"},
      {{{0x174, 0x174}}, "W"},
      {{{0x175, 0x175}}, "w"},
      {{{0xDD, 0xDD}, {0x176, 0x176}, {0x178, 0x178}}, "Y"},
      {{{0xFD, 0xFD}, {0xFF, 0xFF}, {0x177, 0x177}}, "y"},
      {{{0x179, 0x179}, {0x17B, 0x17B}, {0x17D, 0x17D}}, "Z"},
      {{{0x17A, 0x17A}, {0x17C, 0x17C}, {0x17E, 0x17E}}, "z"},
  };
  std::vector<bool> named(0x2100, false);
  for (const auto& row : rows) {
    for (auto [first, last] : row.chars) {
      for (char32_t c = first; c <= last; ++c) {
        EXPECT_EQ(pdf_safe_text(utf8(c)), row.form) << "U+" << std::hex << static_cast<unsigned>(c);
        named[c] = true;
      }
    }
  }
  // ASCII stays, control characters and tab included; line feed and carriage return are blanks.
  for (char32_t c = 0; c < 0x80; ++c) {
    const std::string expected = (c == '\n' || c == '\r') ? " " : utf8(c);
    EXPECT_EQ(pdf_safe_text(utf8(c)), expected) << "U+" << std::hex << static_cast<unsigned>(c);
  }
  // Every other character of the blocks the table reaches into is "?".
  for (char32_t c = 0x80; c < 0x2100; ++c) {
    if (!named[c] && (c < 0xD800 || c > 0xDFFF)) {
      EXPECT_EQ(pdf_safe_text(utf8(c)), "?") << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
}

TEST(PdfSafeText, Texts) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"Müller & Söhne — “Straße” ‘quoted’", "Muller & Sohne - \"Strasse\" 'quoted'"},
      {"Łódź Æther", "Lodz AEther"},
      {"€1.234,50 £5 ¥7", "EUR1.234,50 GBP5 JPY7"},
      {"日本 🙂 x", "?? ? x"},                                        // one "?" per character, not per byte
      {"a\nb\r\nc\td", "a b  c\td"},                                      // line breaks become blanks, tab stays
      {"soft\u00ADhyphen\u2009thin\u3000ideo", "soft?hyphen?thin?ideo"},  // other spaces are "?"
      {"bad \xFF\xC3 end", "bad ?? end"},                                 // each ill-formed sequence is one "?"
      {"\xE2\x82", "?"},                                                  // a cut-off sequence
  };
  for (const auto& c : cases) EXPECT_EQ(pdf_safe_text(c.in), c.out) << c.in;
}

TEST(WrapPdfText, Lines) {
  struct Case {
    const char* in;
    std::size_t width;
    Lines out;
  } cases[] = {
      {"alpha beta gamma", 10, {"alpha beta", "gamma"}},  // exactly the width fits
      {"alpha beta gamma", 9, {"alpha", "beta", "gamma"}},
      {"abcdefghijklmno", 10, {"abcdefghijklmno"}},  // a long word stands alone
      {"ab abcdefghijklmno cd", 10, {"ab", "abcdefghijklmno", "cd"}},
      {"  one \t\t two\v\fthree  ", 80, {"one two three"}},  // runs of white space are one blank
      {"line\nbreak", 80, {"line break"}},
      {"日本語", 80, {"???"}},  // only unconvertible characters
      {"Łódź", 2, {"Lodz"}},    // widths count converted characters
      {"x", 0, {"x"}},
      {"", 10, {}},
      {" \t \n\r ", 10, {}},     // blank: no lines, not one empty line
      {"\u00A0\u00A0", 10, {}},  // a no-break space is a blank
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_pdf_text(c.in, c.width), c.out) << c.in << " / " << c.width;
}

TEST(HtmlToPlainLines, Fragments) {
  struct Case {
    const char* in;
    Lines out;
  } cases[] = {
      {"Acme Corp<br />12 Main St<br />Springfield", {"Acme Corp", "12 Main St", "Springfield"}},
      {"A &amp; B &lt;x&gt; &quot;q&quot;", {"A & B <x> \"q\""}},
      {"&amp;lt;", {"<"}},             // the ampersand first: a typed &lt; prints as <
      {"a&lt;br /&gt;b", {"a", "b"}},  // a typed <br /> becomes a line break
      {"one<br>two", {"one", "two"}},
      {"<br /><br />", {}},
      {"", {}},
      {"x<br />  <br /> y ", {"x", " y "}},  // blank lines dropped, others untrimmed
      {"a\r\nb\n", {"a", "b"}},
      {"Zürich — “Süd”", {"Zurich - \"Sud\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(html_to_plain_lines(c.in), c.out) << c.in;
}

// The fragments come from html_multiline: the lines typed come back, trimmed and made ASCII.
TEST(HtmlToPlainLines, UndoesHtmlMultiline) {
  EXPECT_EQ(html_to_plain_lines(html_multiline("  Acme & Sons <Ltd>  \n\n \"Quote\" \r\nStraße 3\n")),
            (Lines{"Acme & Sons <Ltd>", "\"Quote\"", "Strasse 3"}));
  EXPECT_EQ(html_to_plain_lines(html_multiline(" \n\t\n")), Lines{});
}

}  // namespace
}  // namespace vellamorth::retainer
