/*
 * Checks the text helpers on well-formed and ill-formed UTF-8. Trimming and case mapping run as
 * parameterized tests over tables, the case table three times: as it is and under a Turkish and a
 * German process locale, with the same results expected. Counting, taking code points and
 * validating use plain loops over local tables. Apart from validation, which refuses them,
 * ill-formed bytes are expected to pass through unchanged.
 */
#include "core/text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "core/utf8.hpp"
#include "test_env.hpp"

namespace vellamorth::core {
namespace {

struct TrimCase {
  const char* name;
  std::string in;
  std::string out;
};

class TextTrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TextTrim, RemovesOnlyOuterWhiteSpace) {
  test::TempEnv env;
  const auto& c = GetParam();
  EXPECT_EQ(trim(c.in), c.out);
  // Ties the two functions together: a text is blank exactly when trimming leaves nothing of it,
  // which includes the empty text.
  EXPECT_EQ(is_blank(c.in), c.out.empty());
}

// Every White_Space code point, one per case, on both sides.
std::vector<TrimCase> white_space_cases() {
  const std::vector<std::pair<const char*, std::string>> spaces = {{"tab", "\t"},
                                                                   {"lf", "\n"},
                                                                   {"vt", "\v"},
                                                                   {"ff", "\f"},
                                                                   {"cr", "\r"},
                                                                   {"space", " "},
                                                                   {"nel", "\u0085"},
                                                                   {"nbsp", "\u00A0"},
                                                                   {"ogham", "\u1680"},
                                                                   {"enquad", "\u2000"},
                                                                   {"hairspace", "\u200A"},
                                                                   {"linesep", "\u2028"},
                                                                   {"parasep", "\u2029"},
                                                                   {"nnbsp", "\u202F"},
                                                                   {"mmsp", "\u205F"},
                                                                   {"ideographic", "\u3000"}};
  std::vector<TrimCase> out;
  out.reserve(spaces.size());
  for (const auto& [name, sp] : spaces) {
    // For the tab this gives tab, Acme, tab, x and two tabs, and expects Acme, tab, x. The inner
    // one must stay and both at the end must go.
    out.push_back({name, fmt::format("{0}Acme{0}x{0}{0}", sp), fmt::format("Acme{}x", sp)});
  }
  return out;
}

// GoogleTest takes only letters, digits and underscores in these names and wants them unique
// within a suite, so the name of each case must keep to that.
INSTANTIATE_TEST_SUITE_P(TextWhiteSpace, TextTrim, ::testing::ValuesIn(white_space_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The NUL case passes its length, as the literal would otherwise end at its first byte. The
// ill-formed cases check that a broken sequence neither counts as white space nor swallows what
// follows: in invalid_before_space the lone F0 stays and the U+2000 after it still goes. C0 A0 is
// an overlong form of the space and is no space.
INSTANTIATE_TEST_SUITE_P(TextEdges, TextTrim,
                         ::testing::Values(TrimCase{"empty", "", ""}, TrimCase{"only_spaces", " \t\u3000\n ", ""},
                                           TrimCase{"nothing_to_trim", "Acme GmbH", "Acme GmbH"},
                                           // Not White_Space: zero width space, BOM, word joiner stay.
                                           TrimCase{"zwsp_kept", "\u200Bx\u200B", "\u200Bx\u200B"},
                                           TrimCase{"bom_kept", "\uFEFFx", "\uFEFFx"},
                                           TrimCase{"nul_kept", std::string("\0x\0", 3), std::string("\0x\0", 3)},
                                           TrimCase{"non_ascii_inner", " Müller & Söhne ", "Müller & Söhne"},
                                           // Ill-formed bytes are not white space and survive untouched.
                                           TrimCase{"invalid_lead", " \xC3 ", "\xC3"},
                                           TrimCase{"stray_trail", "\x80  ", "\x80"},
                                           TrimCase{"invalid_before_space", "a\xF0\u2000", "a\xF0"},
                                           TrimCase{"truncated_nbsp", " \xC2", "\xC2"},
                                           TrimCase{"truncated_ideographic", "\xE3\x80 ", "\xE3\x80"},
                                           TrimCase{"overlong_space", "\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},
                                           TrimCase{"only_invalid", "\xFF", "\xFF"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CaseCase {
  const char* name;
  std::string in;
  std::string lower;
  std::string upper;
};

class TextCase : public ::testing::TestWithParam<CaseCase> {};

// A mapping may change the length: ß becomes two letters in upper case, and U+0130 becomes i with
// a combining dot in lower case. The last sigma of a word takes its final form, so lower case
// depends on the neighbouring letters. The literals with stray bytes are split because a hex
// escape would otherwise take the following b as a further digit.
const std::vector<CaseCase> kCaseCases = {
    {"ascii", "inr Usd", "inr usd", "INR USD"},
    {"dotted_i", "i", "i", "I"},
    {"capital_i", "I", "i", "I"},
    {"sharp_s", "straße", "straße", "STRASSE"},
    {"umlauts", "ÄÖÜäöü", "äöüäöü", "ÄÖÜÄÖÜ"},
    {"capital_dotted_i", "\u0130", "i\u0307", "\u0130"},
    {"greek_final_sigma", "ΟΔΟΣ", "οδος", "ΟΔΟΣ"},
    {"ligature", "ﬁ", "ﬁ", "FI"},
    {"empty", "", "", ""},
    {"invalid_bytes_copied",
     "a\xFF"
     "b\xC3",
     "a\xFF"
     "b\xC3",
     "A\xFF"
     "B\xC3"},
};

// The root locale's mapping, whatever the process locale is.
void expect_case(const CaseCase& c) {
  EXPECT_EQ(to_lower(c.in), c.lower);
  EXPECT_EQ(to_upper(c.in), c.upper);
}

TEST_P(TextCase, RootLocale) { expect_case(GetParam()); }

TEST_P(TextCase, UnderTurkishProcessLocale) {
  VELLAMORTH_WITH_LOCALE(locale, "tr_TR.UTF-8");
  // Without this the test could pass under a locale that maps i to a plain I, and would prove
  // nothing.
  ASSERT_EQ(std::towupper(L'i'), L'\u0130');  // the process locale really is Turkish
  expect_case(GetParam());
}

TEST_P(TextCase, UnderGermanProcessLocale) {
  VELLAMORTH_WITH_LOCALE(locale, "de_DE.UTF-8");
  expect_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(TextMappings, TextCase, ::testing::ValuesIn(kCaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Text, CountsAndTakesCodePoints) {
  struct Case {
    std::string in;
    std::size_t count;
    std::size_t n;
    std::string taken;
  };
  // Asking for more code points than there are gives the whole text. FF and FE can begin no
  // sequence and count one each, while E2 82 is the start of a three-byte sequence and counts as
  // one. Taking one code point from the latter therefore gives two bytes, and counting and taking
  // must agree on this.
  const std::vector<Case> cases = {
      {"", 0, 3, ""},
      {"abc", 3, 2, "ab"},
      {"abc", 3, 0, ""},
      {"abc", 3, 9, "abc"},
      {"äöü", 3, 2, "äö"},
      {"€😀x", 3, 2, "€😀"},
      {"a\u0301b", 3, 2, "a\u0301"},  // combining mark counts on its own
      {"\xFF\xFE"
       "a",
       3, 2, "\xFF\xFE"},  // each stray byte is one
      {"\xE2\x82"
       "a",
       2, 1, "\xE2\x82"},  // a truncated sequence is one
      {"\xF0\x9F\x98", 1, 1, "\xF0\x9F\x98"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(code_point_count(c.in), c.count);
    EXPECT_EQ(take_code_points(c.in, c.n), c.taken);
  }
}

TEST(TextUtf8, ValidatesStrictly) {
  struct Case {
    const char* name;
    std::string in;
    bool valid;
  };
  // Several rows sit on either side of a limit. ED 9F BF is U+D7FF, the last before the
  // surrogates, and ED A0 80 would be U+D800. F4 8F BF BF is U+10FFFF, and F4 90 80 80 would be
  // one more. The overlong rows all spell the slash, 2F, in more bytes than it needs.
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"ascii_with_nul", std::string("a\0b", 3), true},
      {"two_byte", "\xC3\xA4", true},
      {"three_byte", "\xE2\x82\xAC", true},
      {"four_byte", "\xF0\x9F\x98\x80", true},
      {"max", "\xF4\x8F\xBF\xBF", true},
      {"bmp_last_before_surrogates", "\xED\x9F\xBF", true},
      {"stray_trail", "\x80", false},
      {"truncated", "\xE2\x82", false},
      {"overlong_two", "\xC0\xAF", false},
      {"overlong_three", "\xE0\x80\xAF", false},
      {"overlong_four", "\xF0\x80\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above_max", "\xF4\x90\x80\x80", false},
      {"f5", "\xF5\x80\x80\x80", false},
      {"latin1", "M\xFCller", false},
      {"lead_then_ascii",
       "\xC3"
       "a",
       false},
  };
  for (const auto& c : cases) {
    // Traces the name and not the bytes, which may not be printable.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.in), c.valid);
  }
}

}  // namespace
}  // namespace vellamorth::core
