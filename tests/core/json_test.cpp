// The JSON record layer's readers: every error text they give, with its position for text.
#include "core/json.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/json_value.hpp"

namespace vellamorth {
namespace {

// One member for each kind of value the error tables need. The mapped values are int8_t so that a
// number as small as 200 is already out of range, 127 being the highest.
struct Sample {
  std::string name;
  double amount = 0;
  std::uint32_t count = 0;
  bool flag = false;
  std::optional<std::string> note;
  std::vector<std::string> tags;
  std::array<std::string, 2> pair;
  std::map<std::string, std::int8_t> small;
};

}  // namespace
}  // namespace vellamorth

template <>
struct vellamorth::json::Record<vellamorth::Sample> {
  using S = vellamorth::Sample;
  static constexpr std::string_view name = "Sample";
  // The order matters: a record given as an array takes its elements by their place in this list,
  // so a first element goes to name and a second to amount. Adding or moving a field changes what
  // the array rows below mean.
  static constexpr auto fields = std::make_tuple(
      field("name", &S::name), field("amount", &S::amount), field("count", &S::count), field("flag", &S::flag),
      field("note", &S::note), field("tags", &S::tags), field("pair", &S::pair), field("small", &S::small));
};

namespace vellamorth {
namespace {

// Reduces a reading to one string, so that a table row can state a success and a failure in the
// same column.
std::string text_error(std::string_view text) {
  auto r = json::from_text<Sample>(text);
  return r ? std::string("<ok>") : r.error();
}

std::string value_error(const nlohmann::json& value) {
  auto r = json::from_value<Sample>(value);
  return r ? std::string("<ok>") : r.error();
}

// One row for every text the text reader can give.
TEST(JsonTextReader, EveryErrorText) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Columns count from 1. A scalar of the wrong type or range is reported at its last character:
  // the -1 for count fills columns 11 and 12, and the error says 12. A list or map of the wrong
  // type is reported at its opening bracket. A repeated key is reported at the end of the second
  // key, before its value. In the last row six characters precede the brackets, so column 134 is
  // the 128th bracket, which is level 129 together with the outer object; x is no field, so
  // skipped values count towards the depth as well.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"name": )", "EOF while parsing a value at line 1 column 9"},
      {R"({"tags": ["a")", "EOF while parsing a list at line 1 column 13"},
      {R"({"name": "a")", "EOF while parsing an object at line 1 column 12"},
      {R"({"name": "ab)", "EOF while parsing a string at line 1 column 12"},
      {"{}\n x", "trailing characters at line 2 column 2"},
      {R"({"pair": ["a", "b", "c"]})", "trailing characters at line 1 column 23"},
      {R"({"tags": ["a",]})", "trailing comma at line 1 column 15"},
      {R"({"name": "a",})", "trailing comma at line 1 column 14"},
      {R"({"name": 1})", "invalid type: integer `1`, expected a string at line 1 column 10"},
      {R"({"amount": "1"})", "invalid type: string \"1\", expected f64 at line 1 column 14"},
      {R"({"name": 1.0})", "invalid type: floating point `1.0`, expected a string at line 1 column 12"},
      {R"({"flag": null})", "invalid type: null, expected a boolean at line 1 column 13"},
      {R"({"tags": {}})", "invalid type: map, expected a sequence at line 1 column 10"},
      {R"({"small": []})", "invalid type: sequence, expected a map at line 1 column 11"},
      {R"("x\n")", "invalid type: string \"x\\n\", expected struct Sample at line 1 column 5"},
      {R"({"count": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 12"},
      {R"({"small": {"a": 200}})", "invalid value: integer `200`, expected i8 at line 1 column 19"},
      {R"({"pair": ["a"]})", "invalid length 1, expected an array of length 2 at line 1 column 14"},
      {R"({"name": "a", "name": "b"})", "duplicate field `name` at line 1 column 20"},
      {R"({"amount": 1e999})", "number out of range at line 1 column 16"},
      {"{\"name\": \"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
      {R"({"name": "\uD800"})", "invalid unicode code point at line 1 column 17"},
      {"{\"name\": \"\xff\"}", "invalid unicode code point at line 1 column 11"},
      {R"({"name": "\q"})", "invalid escape at line 1 column 12"},
      {R"({"amount": 1.})", "invalid number at line 1 column 14"},
      {R"({"amount": -})", "invalid number at line 1 column 13"},
      {R"({5: 1})", "key must be a string at line 1 column 2"},
      {R"({"name" "a"})", "expected `:` at line 1 column 11"},
      {R"({"tags": ["a" "b"]})", "expected `,` or `]` at line 1 column 17"},
      {R"({"name": "a" "flag": true})", "expected `,` or `}` at line 1 column 19"},
      {R"({"flag": tru})", "expected ident at line 1 column 13"},
      {R"({"name": })", "expected value at line 1 column 10"},
      {R"({"x": )" + std::string(200, '['), "recursion limit exceeded at line 1 column 134"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error(c.text), c.error) << c.text;
}

// A NUL byte is a character like any other outside a string, never the end of the input; a
// byte-order mark before the value is passed over and still counts in the positions.
TEST(JsonTextReader, NulBytesAndTheByteOrderMark) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string error;
  };
  // The rows with a NUL need the s suffix, because a string made from a plain literal would end at
  // the first NUL. The mark is three bytes and each counts as a column: the wrong integer for
  // name, at column 10 without it, is at column 13 here. Only one mark at the very start is passed
  // over; a second one, or one after a space, is a stray byte.
  const Case cases[] = {
      {"{}\0x"s, "trailing characters at line 1 column 3"},
      {"{}\0"s, "trailing characters at line 1 column 3"},
      {"{}\n\0"s, "trailing characters at line 2 column 1"},
      {"\0{}"s, "expected ident at line 1 column 1"},  // as any other stray byte there
      {"{\0}"s, "key must be a string at line 1 column 2"},
      {"{\"name\": \"a\0\"}"s, "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
      {"\xEF\xBB\xBF{\"name\": \"a\"}", "<ok>"},
      {"\xEF\xBB\xBF\n {\"tags\": []}", "<ok>"},
      {"\xEF\xBB\xBF{\"name\": 1}", "invalid type: integer `1`, expected a string at line 1 column 13"},
      {"\xEF\xBB\xBF", "EOF while parsing a value at line 1 column 3"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "expected ident at line 1 column 4"},
      {" \xEF\xBB\xBF{}", "expected ident at line 1 column 2"},
      {"{}\xEF\xBB\xBF", "trailing characters at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error(c.text), c.error) << testing::PrintToString(c.text);
}

// The value reader gives the same texts without a position, and a few of its own.
TEST(JsonValueReader, ErrorTexts) {
  using nlohmann::json;
  nlohmann::json deep = json::array();
  // Naming array() makes each round wrap the value in a new list. The empty list and 200 rounds
  // give 201 levels, well past the limit.
  for (int i = 0; i < 200; ++i) deep = json::array({deep});
  struct Case {
    nlohmann::json value;
    std::string error;
  };
  // A list too long for pair has its own text here, where the text reader speaks of trailing
  // characters. The nine-element array fits all eight fields in order, so only its surplus element
  // can be at fault. 4294967296 is one more than the highest u32.
  const Case cases[] = {
      {json{{"name", 1.0}}, "invalid type: floating point `1.0`, expected a string"},
      {json{{"name", "a"}, {"pair", {"a", "b", "c"}}}, "invalid length 3, expected fewer elements in array"},
      {json::array({"n", 1, 2, true, nullptr, json::array(), json::array({"a", "b"}), json::object(), "x"}),
       "invalid length 9, expected fewer elements in array"},
      {json{{"pair", {"a"}}}, "invalid length 1, expected an array of length 2"},
      {json{{"count", 4294967296}}, "invalid value: integer `4294967296`, expected u32"},
      {json::binary({1, 2}), "unexpected binary value"},
      {json{{"x", deep}}, "recursion limit exceeded"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error(c.value), c.error) << c.value.dump();
}

TEST(JsonReaders, AcceptTheLenientForms) {
  // The unknown x is skipped with all it holds, null leaves the optional empty, and the whole
  // number 2 is taken for a double. A key repeated inside a map is no error, unlike a repeated
  // field: the last value wins.
  auto r = json::from_text<Sample>(R"({"x": [1, {"y": null}], "note": null, "amount": 2, "small": {"a": 1, "a": 2}})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->amount, 2.0);
  EXPECT_FALSE(r->note);
  EXPECT_EQ(r->small.at("a"), 2);
  // An array may stop early: the six fields after amount are not required here.
  auto v = json::from_value<Sample>(nlohmann::json::array({"n", 1.5}));
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->name, "n");
  EXPECT_EQ(v->amount, 1.5);
}

// Outside JSON read as a plain value: nesting as deep as the record readers take, and no deeper;
// brackets inside strings do not count, and a text that stops being JSON before it gets too deep
// is no JSON.
TEST(JsonPlainValue, DepthAndErrors) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The empty ok stands for a success, matching the empty string the loop puts in place of an
  // error.
  const std::string ok, not_json(json::kNotJson), too_deep(json::kTooDeep);
  struct Case {
    std::string text;
    std::string error;  // empty: read
  };
  // An object counts as a level like a list, so 127 lists inside one make the permitted 128. The
  // row with the escaped quote and backslash fails if escapes are not followed, as the string
  // would then seem to end early and its brackets would count. For two faults in one text the
  // earlier decides: 200 open brackets before an x are too deep, while an x before them is no
  // JSON. 128 open brackets stay within the limit and are merely unclosed.
  const Case cases[] = {
      {nested(1), ok},
      {nested(128), ok},
      {nested(129), too_deep},
      {R"({"a": )" + nested(127) + "}", ok},
      {R"({"a": )" + nested(128) + "}", too_deep},
      {"\"" + std::string(500, '[') + "\"", ok},
      {R"(["\"[[[[\\", ")" + std::string(300, '{') + R"("])", ok},
      {"x" + nested(200), not_json},
      {"]" + nested(200), not_json},
      {std::string(200, '[') + "x", too_deep},
      {std::string(128, '['), not_json},
      {nested(128) + "]", not_json},
      {"", not_json},
      {"{\"cmd\": \"get_config\"}", ok},
  };
  for (const auto& c : cases) {
    auto v = json::parse_value(c.text);
    EXPECT_EQ(v ? std::string() : v.error(), c.error) << c.text.substr(0, 40);
  }
}

}  // namespace
}  // namespace vellamorth
