// The data file's quick reader against the text reader: what it takes it reads exactly as the text
// reader does, and everything else it leaves to the text reader, which gives the error text.
#include <gtest/gtest.h>

#include <string>

#include "../../bench/heavy_store.hpp"
#include "core/json.hpp"
#include "core/json_fast.hpp"
#include "retainer/data_store.hpp"

namespace vellamorth::retainer {
namespace {

using namespace std::string_literals;

// The quick reader's ways through a text: in one go, and with the root's lists and maps read in
// pieces, on one thread and on four.
const json::FastOptions kWays[] = {
    {}, {.split_from = 0, .max_threads = 1}, {.split_from = 0, .bytes_per_thread = 1, .max_threads = 4}};

std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(StoreQuickReader, ReadsWhatTheTextReaderReadsTheSameWay) {
  const std::string cases[] = {
      "{}", "[]",
      R"([[{"id": "c1", "active": true}], {"2026-05-18": [["c1", "Acme", "P", "n", ["1", "", "", "", "", "", "2h"]]]}])",
      R"({"clients": [["c1", "Acme"]], "weeks": {}, "invoices": [{"clientId": "c1", "sentAt": null, "paidAt": "x"}]})",
      R"({"weeks": {"k": [{"clientId": "a"}], "k": [{"clientId": "b"}]}})",  // the later list wins
      R"({"notes": [1, -2.5e3, {"x": [null, true, false, "s\u00e9"]}, 18446744073709551616], "clients": []})",
      R"({"invoices": [{"amountDue": -0, "amountPaid": -0.0, "usedHours": 12345678901234567890123, "hourlyRate": 1e2}]})",
      R"({"invoices": [{"exportCount": 4294967295, "usedHours": 9007199254740993, "hourlyRate": 1.7976931348623157e308}]})",
      R"({"invoices": [{"amountDue": 1e-400, "retainerFee": 0.1, "exportCount": -0}]})",
      // Decimal numbers of more than 19 digits.
      std::string(R"({"invoices": [{"amountDue": 12345678901234567890.5, "usedHours": 19999999999999999999e1,)") +
          R"( "hourlyRate": 0.000000000000000000000000000012345678901234567890, "retainerFee": -1999999999999999999999e-5}]})",
      R"({"clients": [{"name": "\ud83d\ude00 \u0000 \"q\" \\ \/ \b\f\n\r\t", "i\u0064": "escaped key"}]})",
      "\xEF\xBB\xBF {\"clients\": [{\"name\": \"caf\xC3\xA9\"}]} \r\n\t",
      R"({"x": )" + nested(127) + "}",  // 128 levels with the root
      R"({"weeks": {"k": [[]] , "j"  :[] ,"\u006b": [{"notes": "n"}]}, "clients": [ {} ,{"id": "a"}
        ,  [] ], "invoices": []})",
      R"({"clients": [{"x": )" + nested(125) + "}]}",  // 128 levels in a list read in pieces
  };
  for (const auto& text : cases) {
    auto slow = json::from_text<StoreData>(text);
    ASSERT_TRUE(slow) << text << ": " << slow.error();
    for (const auto& way : kWays) {
      auto fast = json::from_text_fast<StoreData>(text, 0, way);
      ASSERT_TRUE(fast) << text << " in pieces from " << way.split_from;
      EXPECT_EQ(*fast, *slow) << text;
    }
    auto fast = json::from_text_fast<StoreData>(text);
    EXPECT_EQ(write_store_data(*fast), write_store_data(*slow)) << text;
    EXPECT_EQ(*read_store_data(text), *slow);
  }
}

TEST(StoreQuickReader, LeavesEveryErrorToTheTextReader) {
  const std::string cases[] = {
      "",
      " ",
      "{",
      "{} x",
      "{}\0"s,
      "{}\0{}"s,
      "\0{}"s,
      "[[], {}, [], 1]",
      R"({"clients": [], "clients": []})",
      R"({"clients": [{"id": "a", "id": "b"}]})",
      R"({"clients": null})",
      R"({"clients": [{"name": null}]})",
      R"({"invoices": [{"exportCount": 4294967296}]})",
      R"({"invoices": [{"exportCount": -1}]})",
      R"({"invoices": [{"exportCount": 1.0}]})",
      R"({"invoices": [{"amountDue": 1e999}]})",
      R"({"invoices": [{"amountDue": "1"}]})",
      R"({"weeks": {"k": [{"days": ["", ""]}]}})",
      R"({"weeks": {"k": [{"days": ["", "", "", "", "", "", "", ""]}]}})",
      R"({"clients": [{"name": "\ud800"}]})",
      R"({"clients": [{"name": "\udc00"}]})",
      R"({"clients": [{"name": "\ud800\u0041"}]})",
      R"({"clients": [{"name": "\q"}]})",
      "{\"clients\": [{\"name\": \"a\x01\"}]}",
      "{\"clients\": [{\"name\": \"\xff\"}]}",
      "{\"n\xff\": 1}",
      R"({"notes": [1,]})",
      R"({"notes": [1 2]})",
      R"({"notes": {"a" 1}})",
      R"({"notes": {"a": 1,}})",
      R"({"notes": tru})",
      R"({"notes": nul})",
      R"({"notes": 01})",
      R"({"notes": 1.})",
      R"({"notes": -})",
      R"({"notes": 1e999})",
      R"({"notes": [)" + nested(127) + "]}",  // 129 levels
      R"({5: 1})",
      R"({"clients": [{}, ]})",
      R"({"clients": [{} {}]})",
      R"({"clients": [{}, 1]})",
      R"({"clients": [{"x": )" + nested(126) + "}]}",  // 129 levels in a list read in pieces
      R"({"weeks": {"k": [] "j": []}})",
      R"({"weeks": {"k": [],}})",
      R"({"weeks": {"k": [{}], "j": [{"days": 1}]}})",
      R"({"clients": [{}])",
      "\xEF\xBB\xBF\xEF\xBB\xBF{}",
      " \xEF\xBB\xBF{}",
  };
  for (const auto& text : cases) {
    for (const auto& way : kWays)
      EXPECT_FALSE(json::from_text_fast<StoreData>(text, 0, way)) << testing::PrintToString(text);
    auto read = read_store_data(text);
    ASSERT_FALSE(read) << testing::PrintToString(text);
    EXPECT_EQ(read.error(), json::from_text<StoreData>(text).error());
  }
}

// A text read in place, with room past its end, reads as the same text copied.
TEST(StoreQuickReader, InPlaceAndCopiedReadTheSame) {
  std::string text = R"({"clients": [{"id": "c1", "name": "Acme"}]})";
  text.reserve(text.size() + json::kFastPadding);
  auto in_place = json::from_text_fast<StoreData>(text, text.capacity());
  ASSERT_TRUE(in_place);
  EXPECT_EQ(*in_place, *json::from_text_fast<StoreData>(std::string_view(text)));
  EXPECT_EQ(in_place->clients.at(0).name, "Acme");
}

// A store of some size read in pieces on several threads is the store the text reader reads, in
// the same order.
TEST(StoreQuickReader, ReadInPiecesOnSeveralThreadsReadsTheSameStore) {
  const StoreData store = bench::make_heavy_store({.years = 1, .clients = 12});
  const std::string text = write_store_data(store);
  for (const auto& way : kWays) {
    auto fast = json::from_text_fast<StoreData>(text, 0, way);
    ASSERT_TRUE(fast);
    EXPECT_EQ(*fast, store);
  }
}

}  // namespace
}  // namespace vellamorth::retainer
