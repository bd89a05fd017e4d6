#include <gtest/gtest.h>

#include <string>

#include "core/utf8.hpp"

namespace vellamorth::core {
namespace {

TEST(Utf8Lossy, ReplacesEachIllFormedSequenceWithOneReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"['a.desktop', 'Zoë.desktop']", "['a.desktop', 'Zoë.desktop']"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xE2\x82", r},  // a sequence cut short counts once
      {"\xE2\x82"
       "x\x80\x80",
       r + "x" + r + r},            // stray trail bytes count one each
      {"\xED\xA0\x80", r + r + r},  // a surrogate is no character
  };
  for (const Case& c : cases) EXPECT_EQ(to_utf8_lossy(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vellamorth::core
