// The record writers against the reference writer: every text they write, indented or compact, is
// what the reference writer writes of the same values, and reads back as those values.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "json_reference.hpp"

namespace vellamorth {
namespace {

struct Leaf {
  std::string text;
  double number = 0;
  std::uint32_t count = 0;
  std::int64_t signed_count = 0;
  bool flag = false;
  std::optional<std::string> maybe;
  std::vector<std::string> list;
  std::map<std::string, std::array<std::string, 2>> pairs;
  std::string long_key;

  bool operator==(const Leaf&) const = default;
};

}  // namespace
}  // namespace vellamorth

template <>
struct vellamorth::json::Record<vellamorth::Leaf> {
  using L = vellamorth::Leaf;
  static constexpr std::string_view name = "Leaf";
  static constexpr auto fields =
      std::make_tuple(field("text", &L::text), field("number", &L::number), field("count", &L::count),
                      field("signedCount", &L::signed_count), field("flag", &L::flag), field("maybe", &L::maybe),
                      field("list", &L::list), field("pairs", &L::pairs),
                      // Too long for the prefixes made of the keys at every depth.
                      field("aKeyFarLongerThanAnyOfTheRecordsOfTheProgramHaveWhichIsWrittenOnItsOwn", &L::long_key));
};

namespace vellamorth {
namespace {

// Texts of every length up to 40 with each character that needs care at every place: the
// writer looks at texts in blocks of 4, 8 and 16 bytes.
std::vector<std::string> awkward_texts() {
  const std::string specials[] = {"\"", "\\", "\n", "\x01", "\x1f", "\t",       "\b",
                                  "\f", "\r", "/",  " ",    "\x7f", "\xc3\xbc", "\xf0\x9f\x98\x80"};
  std::vector<std::string> out = {""};
  for (std::size_t len = 0; len <= 40; ++len) {
    out.emplace_back(len, 'a');
    for (std::size_t at = 0; at <= len; at += (len < 20 ? 1 : 7)) {
      for (const auto& sp : specials) {
        std::string text(len, 'a');
        text.insert(at, sp);
        out.push_back(std::move(text));
      }
    }
  }
  return out;
}

template <class T>
void expect_written_as_the_reference_writes(const T& value) {
  const std::string pretty = json::to_pretty(value);
  const std::string compact = json::to_compact(value);
  EXPECT_EQ(pretty, test::reference_text(pretty, true));
  EXPECT_EQ(compact, test::reference_text(compact, false));
  auto back = json::from_text<T>(pretty);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, value);
  auto back_compact = json::from_text<T>(compact);
  ASSERT_TRUE(back_compact) << back_compact.error();
  EXPECT_EQ(*back_compact, value);
}

TEST(JsonWriter, WritesWhatTheReferenceWriterWrites) {
  const std::vector<std::string> texts = awkward_texts();
  const double numbers[] = {0.0,
                            -0.0,
                            80,
                            2750.25,
                            -40.5,
                            0.1 + 0.2,
                            1e-4,
                            0.00015,
                            999999999.5,
                            1e15,
                            1e16,
                            1.5e-7,
                            123456.789,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min()};
  std::vector<Leaf> leaves;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    Leaf l;
    l.text = texts[i];
    l.number = numbers[i % std::size(numbers)];
    l.count = static_cast<std::uint32_t>(i * 2654435761u);
    l.signed_count = -static_cast<std::int64_t>(i) * 1000003;
    l.flag = i % 2 == 0;
    if (i % 3 != 0) l.maybe = texts[texts.size() - 1 - i];
    l.list.assign(texts.begin() + static_cast<std::ptrdiff_t>(i % 7),
                  texts.begin() + static_cast<std::ptrdiff_t>(i % 7 + i % 4));
    l.pairs[texts[i]] = {texts[(i + 1) % texts.size()], ""};
    if (i % 5 == 0) l.pairs[""] = {};
    l.long_key = texts[(i * 7) % texts.size()];
    leaves.push_back(std::move(l));
  }
  expect_written_as_the_reference_writes(leaves);
  expect_written_as_the_reference_writes(Leaf{});
  expect_written_as_the_reference_writes(std::vector<Leaf>{});
}

TEST(JsonWriter, WritesFarDownTheTextAsTheReferenceWriterDoes) {
  // Texts nested deep through the writer's own calls: with key prefixes and without (past their
  // depths), with separators copied whole, and with separators longer than the writer keeps.
  Leaf leaf;
  leaf.text = "deep \"down\"";
  leaf.list = {"a", "b\n", ""};
  leaf.pairs["k"] = {"x", "y"};
  for (const std::size_t depth : {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200}) {
    for (const auto style : {json::Writer::Style::Pretty, json::Writer::Style::Compact}) {
      std::string text;
      {
        json::Writer w(text, style);
        for (std::size_t i = 0; i < depth; ++i) {
          w.begin_array();
          w.string(i % 2 == 0 ? "" : "beside");
          w.begin_object();
          w.end_object();
          if (i % 3 == 0) {
            w.begin_object();
            w.key("k\t");
            json::write(w, leaf);
            w.plain_key("plain");
            w.u64(i);
            w.end_object();
          }
        }
        for (std::size_t i = 0; i < depth; ++i) {
          w.f64(static_cast<double>(i) / 4);
          w.end_array();
        }
      }
      EXPECT_EQ(text, test::reference_text(text, style == json::Writer::Style::Pretty)) << depth;
    }
  }
}

}  // namespace
}  // namespace vellamorth
