// A record described as objects only is not read from the array of its values.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/json.hpp"

namespace vellamorth {
namespace {

struct Pair {
  std::string a;
  std::string b;
};
// Inherits both members and adds none, so the two records differ only in their descriptions and a
// difference in reading must come from there.
struct StrictPair : Pair {};

}  // namespace
}  // namespace vellamorth

template <>
struct vellamorth::json::Record<vellamorth::Pair> {
  static constexpr std::string_view name = "Pair";
  static constexpr auto fields = std::make_tuple(field("a", &Pair::a), field("b", &Pair::b));
};
template <>
struct vellamorth::json::Record<vellamorth::StrictPair> {
  static constexpr std::string_view name = "StrictPair";
  // Pair leaves this out and is still read from an array of its values, a first and then b.
  static constexpr bool objects_only = true;
  static constexpr auto fields = std::make_tuple(field("a", &StrictPair::a), field("b", &StrictPair::b));
};

namespace vellamorth {
namespace {

TEST(JsonObjectsOnly, RefusesTheArrayFormAndReadsObjectsAsEver) {
  EXPECT_TRUE(json::from_text<Pair>(R"(["x","y"])").ok());
  const auto strict = json::from_text<StrictPair>(R"(["x","y"])");
  ASSERT_FALSE(strict.ok());
  // Column 1 is the opening bracket, so the whole array is refused and not one of its elements.
  EXPECT_EQ(strict.error(), "invalid type: sequence, expected struct StrictPair at line 1 column 1");
  EXPECT_FALSE(json::from_value<StrictPair>(nlohmann::json::array({"x", "y"})).ok());

  // The keys come out of order and c is no field. Its array is skipped, since the refusal concerns
  // only the record itself.
  const auto object = json::from_text<StrictPair>(R"({"b":"y","c":[1],"a":"x"})");
  ASSERT_TRUE(object.ok()) << object.error();
  EXPECT_EQ(object->a, "x");
  EXPECT_EQ(object->b, "y");
}

}  // namespace
}  // namespace vellamorth
