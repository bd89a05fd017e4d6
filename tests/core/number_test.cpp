#include "core/number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_env.hpp"

namespace vellamorth::core {
namespace {

struct FormatCase {
  double value;
  const char* text;
};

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
    EXPECT_EQ(*back, c.value) << c.text;
  }
}

TEST(NumberFormat, SameUnderGermanLocale) {
  ScopedLocale de("de_DE.UTF-8");
  if (!de.ok()) GTEST_SKIP() << "de_DE.UTF-8 not installed";
  for (const auto& c : kFormats) EXPECT_EQ(format_f64(c.value), c.text) << c.text;
  EXPECT_EQ(parse_f64("1.5"), 1.5);
  EXPECT_FALSE(parse_f64("1,5"));
}

TEST(NumberParse, AcceptsWholeDecimalTextsOnly) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"1.5", 1.5},          {"+2", 2.0},           {"-0.25", -0.25},
      {".5", 0.5},           {"5.", 5.0},           {"1e3", 1000.0},
      {"", std::nullopt},    {" 1", std::nullopt},  {"1 ", std::nullopt},
      {"1,5", std::nullopt}, {"abc", std::nullopt}, {"+-1", std::nullopt},
      {"1e-400", 0.0},       {"-1e-400", -0.0},     {"0." + std::string(400, '0') + "1", 0.0},
      {"0.0001e-330", 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_f64(c.text), c.value) << c.text;
  for (const std::string& big : {std::string("1e400"), "1" + std::string(400, '0'), "1" + std::string(400, '0') + ".5",
                                 std::string("0.001e400")})
    EXPECT_TRUE(std::isinf(*parse_f64(big))) << big;
  EXPECT_TRUE(std::isinf(*parse_f64("-1e400")) && *parse_f64("-1e400") < 0);
}

}  // namespace
}  // namespace vellamorth::core
