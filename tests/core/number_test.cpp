/*
 * Checks the writing and reading of doubles as text. A fixed table pins the exact form at the
 * points where the notation changes, and each of its texts must read back as the same value. A
 * larger set of chosen and generated decimals is compared with std::to_chars, and the table is run
 * again under a German locale. The last test covers which texts parse_f64 takes and what it makes
 * of numbers beyond the range of a double.
 */
#include "core/number.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../../bench/xorshift.hpp"
#include "test_env.hpp"

namespace vellamorth::core {
namespace {

struct FormatCase {
  double value;
  const char* text;
};

// Whole numbers keep a fraction part of .0 up to 1e15, and 1e16 is the first here with an
// exponent. On the small side 0.00001 is still fixed and 1e-6 is not.
const FormatCase kFormats[] = {
    {80, "80.0"},
    {0, "0.0"},
    {-0.0, "-0.0"},
    {0.1, "0.1"},
    {1.5, "1.5"},
    {-2750.25, "-2750.25"},
    {2750, "2750.0"},
    {0.1 + 0.2, "0.30000000000000004"},
    {1e15, "1000000000000000.0"},
    {1e16, "1e16"},
    {1.5e16, "1.5e16"},
    {1e20, "1e20"},
    {0.0001, "0.0001"},
    {0.00001, "0.00001"},
    {1e-6, "1e-6"},
    {1.5e-7, "1.5e-7"},
    {123456.789, "123456.789"},
    {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
    {std::numeric_limits<double>::denorm_min(), "5e-324"},
};

TEST(NumberFormat, ShortestRoundTripWithFractionPart) {
  for (const auto& c : kFormats) {
    EXPECT_EQ(format_f64(c.value), c.text) << c.text;
    auto back = parse_f64(format_f64(c.value));
    ASSERT_TRUE(back) << c.text;
    // Negative zero compares equal to zero, so only the text comparison above checks its sign.
    EXPECT_EQ(*back, c.value) << c.text;
  }
}

// Decimals that are not whole and lie between 1e-4 and 1e9 are written in fixed notation with the
// fewest digits that read back, which is what std::to_chars writes in its fixed form; the quick
// way for few fraction digits must agree with it everywhere, at its edges too.
TEST(NumberFormat, DecimalsAsTheShortestFixedForm) {
  std::vector<double> values = {2750.25,        -2750.25,    40.5,
                                40.1,           92.5,        2.675,
                                1.005,          0.1,         0.7,
                                0.1 + 0.2,      1e-4,        0.00015,
                                0.000123456,    999999999.5, 999999999.999999,
                                123456.789,     1.0 / 3,     2.0 / 3,
                                0.123456789012, 5e-5 * 3};
  bench::XorShift next;
  for (int i = 0; i < 20000; ++i) {
    // Decimals of 1 to 8 fraction digits, and doubles with all their bits, across the range.
    const int digits = 1 + static_cast<int>(next() % 8);
    const double scale = std::pow(10.0, digits);
    values.push_back(static_cast<double>(next() % 100000000000ull) / scale);
    // A fraction below 1 times a power of ten from 1e-4 to 1e8.
    values.push_back(std::ldexp(static_cast<double>(next() >> 11), -53) *
                     std::pow(10.0, static_cast<int>(next() % 13) - 4));
  }
  for (const double v : values) {
    // Whole numbers are left out because the two forms differ there: 80 is 80.0 here but 80 from
    // std::to_chars.
    if (v == std::trunc(v) || std::abs(v) < 1e-4 || std::abs(v) >= 1e9) continue;
    for (const double signed_v : {v, -v}) {
      char buf[64];
      const auto end = std::to_chars(buf, buf + sizeof buf, signed_v, std::chars_format::fixed).ptr;
      ASSERT_EQ(format_f64(signed_v), std::string(buf, end)) << std::hexfloat << signed_v;
    }
  }
}

TEST(NumberFormat, SameUnderGermanLocale) {
  ScopedLocale de("de_DE.UTF-8");
  if (!de.ok()) GTEST_SKIP() << "de_DE.UTF-8 not installed";
  for (const auto& c : kFormats) EXPECT_EQ(format_f64(c.value), c.text) << c.text;
  // A German locale has the comma as its decimal sign; the point must still be read and the comma
  // refused.
  EXPECT_EQ(parse_f64("1.5"), 1.5);
  EXPECT_FALSE(parse_f64("1,5"));
}

TEST(NumberParse, AcceptsWholeDecimalTextsOnly) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  // Too small a number reads as zero and is not refused. The long row has no exponent, so its size
  // shows only in its digits.
  const Case cases[] = {
      {"1.5", 1.5},          {"+2", 2.0},           {"-0.25", -0.25},
      {".5", 0.5},           {"5.", 5.0},           {"1e3", 1000.0},
      {"", std::nullopt},    {" 1", std::nullopt},  {"1 ", std::nullopt},
      {"1,5", std::nullopt}, {"abc", std::nullopt}, {"+-1", std::nullopt},
      {"1e-400", 0.0},       {"-1e-400", -0.0},     {"0." + std::string(400, '0') + "1", 0.0},
      {"0.0001e-330", 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_f64(c.text), c.value) << c.text;
  // Too large a number reads as infinity, whether its size comes from the exponent, the digits or
  // both.
  for (const std::string& big : {std::string("1e400"), "1" + std::string(400, '0'), "1" + std::string(400, '0') + ".5",
                                 std::string("0.001e400")})
    EXPECT_TRUE(std::isinf(*parse_f64(big))) << big;
  EXPECT_TRUE(std::isinf(*parse_f64("-1e400")) && *parse_f64("-1e400") < 0);
}

}  // namespace
}  // namespace vellamorth::core
