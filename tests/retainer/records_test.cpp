// The data file's reader and writer: forms, error texts with positions, exact bytes.
#include "retainer/records.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "../../bench/heavy_store.hpp"
#include "json_reference.hpp"
#include "retainer/data_store.hpp"

namespace vellamorth::retainer {
namespace {

using Json = nlohmann::json;

// Success becomes a marker text, so a case that is wrongly accepted fails with a readable
// difference instead of asking a good result for its error.
std::string read_error(std::string_view text) {
  auto r = read_store_data(text);
  return r ? std::string("<ok>") : r.error();
}

TEST(StoreDataWriter, EmptyStoreIsFiveLinesWithoutFinalLineBreak) {
  EXPECT_EQ(write_store_data(StoreData{}), "{\n  \"clients\": [],\n  \"weeks\": {},\n  \"invoices\": []\n}");
}

// Holds values whose written form is easy to get wrong: quotes, a slash, a line break, a tab, a
// control character, a non-ASCII letter, a fraction among whole rates, and a week key that is no
// date. Fields left unset, such as paidAt and locked, show how defaults are written. Any change
// here needs the same change in kSampleText.
StoreData sample_store() {
  StoreData s;
  Client c;
  c.id = "client-1700000000000";
  c.name = "Acme \"Labs\"";
  c.project = "Site";
  c.projects = {"Site", "Ops/Infra"};
  c.billingAddress = "1 Road\nTown";
  c.hourlyRate = 150;
  c.billingModel = "retainerPlusOverage";
  c.retainerFee = 2000;
  c.retainerHours = 40;
  c.rolloverHours = 2.5;
  c.warningPercent = 80;
  c.active = true;
  s.clients.push_back(c);
  RowData r;
  r.clientId = c.id;
  r.clientName = "Acme";
  r.project = "Site";
  r.notes = "tab\there \x01 ü";
  r.days = {"1.5", "", "90m", "1h 30m", "", "", ""};
  s.weeks["2026-05-18"] = {r};
  s.weeks["not a date"] = {};
  InvoiceRecord inv;
  inv.clientId = c.id;
  inv.clientName = "Acme";
  inv.month = "2026-05-01";
  inv.usedHours = 45;
  inv.hourlyRate = 100;
  inv.billingModel = "retainerPlusOverage";
  inv.retainerFee = 2000;
  inv.includedHours = 40;
  inv.overageHours = 5;
  inv.amountDue = 2750;
  inv.status = "unpaid";
  inv.sentAt = "2024-05-01";
  inv.updatedAt = "2026-05-31T10:00:00.500+00:00";
  inv.invoiceNumber = "INV-001";
  // The largest value an unsigned 32-bit count can hold; the reader's error cases reject
  // 4294967296, one above it.
  inv.exportCount = 4294967295u;
  s.invoices.push_back(inv);
  return s;
}

const char* const kSampleText = R"({
  "clients": [
    {
      "id": "client-1700000000000",
      "name": "Acme \"Labs\"",
      "project": "Site",
      "projects": [
        "Site",
        "Ops/Infra"
      ],
      "invoiceTo": "",
      "invoiceCc": "",
      "invoiceBcc": "",
      "billingContact": "",
      "billingAddress": "1 Road\nTown",
      "purchaseOrder": "",
      "hourlyRate": 150.0,
      "billingModel": "retainerPlusOverage",
      "retainerFee": 2000.0,
      "retainerHours": 40.0,
      "rolloverHours": 2.5,
      "warningPercent": 80.0,
      "active": true
    }
  ],
  "weeks": {
    "2026-05-18": [
      {
        "clientId": "client-1700000000000",
        "clientName": "Acme",
        "project": "Site",
        "notes": "tab\there \u0001 ü",
        "days": [
          "1.5",
          "",
          "90m",
          "1h 30m",
          "",
          "",
          ""
        ]
      }
    ],
    "not a date": []
  },
  "invoices": [
    {
      "clientId": "client-1700000000000",
      "clientName": "Acme",
      "month": "2026-05-01",
      "usedHours": 45.0,
      "hourlyRate": 100.0,
      "billingModel": "retainerPlusOverage",
      "retainerFee": 2000.0,
      "includedHours": 40.0,
      "overageHours": 5.0,
      "amountDue": 2750.0,
      "amountPaid": 0.0,
      "status": "unpaid",
      "locked": false,
      "sentAt": "2024-05-01",
      "paidAt": null,
      "updatedAt": "2026-05-31T10:00:00.500+00:00",
      "invoiceNumber": "INV-001",
      "exportCount": 4294967295,
      "lastExportedAt": null
    }
  ]
})";

TEST(StoreDataWriter, EveryRecordKindInItsExactBytes) { EXPECT_EQ(write_store_data(sample_store()), kSampleText); }

// Checks the values as well as the text: comparing with sample_store() catches a field that is
// read into the wrong place, and writing again catches one that the reader changes on its way
// through.
TEST(StoreDataReader, ReadsItsOwnTextBackByteForByte) {
  auto back = read_store_data(kSampleText);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, sample_store());
  EXPECT_EQ(write_store_data(*back), kSampleText);
}

// Parsing both texts removes the difference in white space, so the first check is about values
// alone. The second pins the compact style's bytes for one row.
TEST(StoreDataReader, CompactAndPrettyCarryTheSameValues) {
  auto s = sample_store();
  EXPECT_EQ(Json::parse(json::to_compact(s)), Json::parse(write_store_data(s)));
  EXPECT_EQ(
      json::to_compact(s.weeks.at("2026-05-18")[0]),
      R"({"clientId":"client-1700000000000","clientName":"Acme","project":"Site","notes":"tab\there \u0001 ü","days":["1.5","","90m","1h 30m","","",""]})");
}

TEST(StoreDataReader, LenientForms) {
  // Unknown members are skipped (and not written back); missing ones take their empty values.
  auto r = read_store_data(R"({"notes": {"deep": [1, {"x": null}]}, "clients": [{"Name": "x", "id": "a"}]})");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->clients.size(), 1u);
  // Member names are case-sensitive: "Name" is an unknown member here, so name stays empty while
  // id is read.
  EXPECT_EQ(r->clients[0].id, "a");
  EXPECT_EQ(r->clients[0].name, "");
  EXPECT_FALSE(r->clients[0].active);
  EXPECT_EQ(r->clients[0].billingModel, "");
  // Rows have a notes member of their own, but this store has no weeks, so a hit could come only
  // from the skipped root member.
  EXPECT_EQ(write_store_data(*r).find("notes"), std::string::npos);

  // The array form of the root and of each record; short arrays leave zero values.
  r = read_store_data(
      R"([[["c1", "Name", "Proj"]], {"2026-05-18": [["c1", "N", "P", "notes"]]}, [["c1", "N", "2026-05-01"]]])");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->clients[0].project, "Proj");
  EXPECT_EQ(r->clients[0].hourlyRate, 0.0);
  EXPECT_EQ(r->weeks.at("2026-05-18")[0].notes, "notes");
  EXPECT_EQ(r->weeks.at("2026-05-18")[0].days, (std::array<std::string, 7>{}));
  EXPECT_EQ(r->invoices[0].month, "2026-05-01");
  EXPECT_FALSE(r->invoices[0].sentAt.has_value());
  // The two forms can be mixed: the root is an array, its client an object. Positions follow the
  // member order of clients, weeks, invoices, so a root with one element leaves the other two
  // empty.
  r = read_store_data(R"([[{"id": "only"}]])");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->clients[0].id, "only");
  EXPECT_TRUE(r->weeks.empty());

  // A week key given twice keeps the later list; keys are kept as given, dates or not.
  r = read_store_data(R"({"weeks": {"2026-05-18": [["a"]], " odd key ": [], "2026-05-18": [["b"], ["c"]]}})");
  ASSERT_TRUE(r) << r.error();
  // The later list replaces the earlier one and is not appended to it: two rows remain, not three.
  // Repeated struct members are treated differently and give a duplicate field error.
  ASSERT_EQ(r->weeks.at("2026-05-18").size(), 2u);
  EXPECT_EQ(r->weeks.at("2026-05-18")[0].clientId, "b");
  EXPECT_TRUE(r->weeks.contains(" odd key "));

  // Whole numbers read as decimals; white space around the value is fine.
  r = read_store_data(" \r\n\t{\"clients\": [{\"hourlyRate\": 150}]} \n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->clients[0].hourlyRate, 150.0);
}

// Lines count from 1, and the column counts the characters taken from the current line, so empty
// input fails at column 0. A wrong scalar is reported at its last character: in {"clients": null}
// the null fills columns 13 to 16, hence 16. A wrong list is reported at its opening bracket, and
// a repeated field at the closing quote of its second name.
TEST(StoreDataReader, ErrorTextsAndPositions) {
  struct Case {
    std::string text;
    std::string error;
  };
  // A short list is noticed at its closing bracket, column 50 here. A long one has already filled
  // all seven cells, so what follows is reported as trailing characters and not as a wrong length.
  const std::string days6 = R"({"weeks": {"w": [{"days": ["", "", "", "", "", ""]}]}})";
  const std::string days8 = R"({"weeks": {"w": [{"days": ["", "", "", "", "", "", "", ""]}]}})";
  // The client given as an array has 18 elements for 17 fields, so the last one is the surplus.
  // For the unsigned count, a fraction is a wrong type, while -1 and 4294967296 are integers of a
  // wrong value. 1e400 is beyond the range of a double and is refused instead of becoming
  // infinity.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n{}", "trailing characters at line 2 column 1"},
      {"{\"clients\": [", "EOF while parsing a list at line 1 column 13"},
      {"{\"clients\": [],", "EOF while parsing an object at line 1 column 15"},
      {"\"x\"", "invalid type: string \"x\", expected struct StoreData at line 1 column 3"},
      {"42", "invalid type: integer `42`, expected struct StoreData at line 1 column 2"},
      {"{\"clients\": null}", "invalid type: null, expected a sequence at line 1 column 16"},
      {"{\"weeks\": []}", "invalid type: sequence, expected a map at line 1 column 11"},
      {"{\"clients\": [], \"clients\": []}", "duplicate field `clients` at line 1 column 25"},
      {"{\"clients\": [{\"id\": 5}]}", "invalid type: integer `5`, expected a string at line 1 column 21"},
      {"{\"clients\": [{\"name\": \"a\",\n\"name\": \"b\"}]}", "duplicate field `name` at line 2 column 6"},
      {"{\"clients\": [{\"active\": 1}]}", "invalid type: integer `1`, expected a boolean at line 1 column 25"},
      {"{\"clients\": [{\"projects\": [\"A\", 2]}]}",
       "invalid type: integer `2`, expected a string at line 1 column 33"},
      {"{\"clients\": [[\"1\",\"2\",\"3\",[],\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",0,\"12\",0,0,0,0,true,\"x\"]]}",
       "trailing characters at line 1 column 77"},
      {days6, "invalid length 6, expected an array of length 7 at line 1 column 50"},
      {days8, "trailing characters at line 1 column 57"},
      {R"({"weeks": {"w": [["a", "b", "c", "d", ["","","","","","",""], "x"]]}})",
       "trailing characters at line 1 column 65"},
      {R"({"invoices": [{"exportCount": 1.5}]})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 33"},
      {R"({"invoices": [{"exportCount": -1}]})", "invalid value: integer `-1`, expected u32 at line 1 column 32"},
      {R"({"invoices": [{"exportCount": 4294967296}]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 40"},
      {R"({"invoices": [{"usedHours": null}]})", "invalid type: null, expected f64 at line 1 column 32"},
      {R"({"invoices": [{"month": "a", "month": "b"}]})", "duplicate field `month` at line 1 column 36"},
      {R"({"invoices": [{"sentAt": 3}]})", "invalid type: integer `3`, expected a string at line 1 column 26"},
      {R"({"clients": [{"hourlyRate": 1e400}]})", "number out of range at line 1 column 33"},
      {R"({"notes": [1,]})", "trailing comma at line 1 column 14"},
      {R"({"clients": [], })", "trailing comma at line 1 column 17"},
      {R"({"clients" []})", "expected `:` at line 1 column 12"},
      {R"({"clients": [] "weeks": {}})", "expected `,` or `}` at line 1 column 22"},
      {R"({"clients": [{} {}]})", "expected `,` or `]` at line 1 column 17"},
      {R"({"clients": [tru]})", "expected ident at line 1 column 17"},
      {"{\"clients\": \"abc", "EOF while parsing a string at line 1 column 16"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

// The brackets sit under an unknown member, so the depth limit has to hold while skipping as well
// as while reading records. 100000 levels must end in an error and 120 must still pass; a new
// limit has to stay above the 120 lists plus the object around them.
TEST(StoreDataReader, DeepNestingIsAnErrorNotACrash) {
  std::string deep = "{\"notes\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_THAT(read_error(deep), testing::StartsWith("recursion limit exceeded at line 1 column "));
  std::string ok = "{\"notes\": " + std::string(120, '[') + std::string(120, ']') + "}";
  EXPECT_EQ(read_error(ok), "<ok>");
}

// The store's text puts 0.0 in place of infinity and NaN because the reader refuses null for a
// number, and one such value would make the whole file unreadable. The compact form writes null
// instead. In both, the original value is gone.
TEST(StoreDataWriter, NonFiniteNumbersStayReadable) {
  StoreData s;
  s.clients.emplace_back();
  s.clients[0].hourlyRate = std::numeric_limits<double>::infinity();
  s.invoices.emplace_back();
  s.invoices[0].amountDue = std::numeric_limits<double>::quiet_NaN();
  const std::string text = write_store_data(s);
  EXPECT_NE(text.find("\"hourlyRate\": 0.0"), std::string::npos);
  EXPECT_NE(text.find("\"amountDue\": 0.0"), std::string::npos);
  EXPECT_TRUE(read_store_data(text));
  EXPECT_NE(json::to_compact(s.invoices[0]).find("\"amountDue\":null"), std::string::npos);
}

// These values come from a JSON tree that is already parsed, so the errors carry no line or
// column. Surplus elements are also worded differently: eight days give "invalid length 8" here,
// where the text reader reports trailing characters.
TEST(RecordValueReader, CommandArgumentForms) {
  struct Case {
    Json value;
    std::string error;  // empty: accepted
  };
  // A row has five positions in array form, with days as the fifth. Four elements are accepted and
  // leave days empty, six are too many. An unknown member such as "total" is ignored.
  const Case rows[] = {
      {Json::parse(R"({"clientId": "c", "days": ["1","","","","","",""], "total": 3})"), ""},
      {Json::parse(R"(["c", "n", "p", "notes"])"), ""},
      {Json::parse(R"(["c", "n", "p", "notes", ["","","","","","",""], "x"])"),
       "invalid length 6, expected fewer elements in array"},
      {Json::parse(R"({"days": ["","","","","",""]})"), "invalid length 6, expected an array of length 7"},
      {Json::parse(R"({"days": ["","","","","","","",""]})"), "invalid length 8, expected fewer elements in array"},
      {Json::parse(R"({"days": ["","","","","","",3]})"), "invalid type: integer `3`, expected a string"},
      {Json::parse(R"({"notes": null})"), "invalid type: null, expected a string"},
      {Json("x"), "invalid type: string \"x\", expected struct RowData"},
      {Json(nullptr), "invalid type: null, expected struct RowData"},
  };
  for (const auto& c : rows) {
    auto r = json::from_value<RowData>(c.value);
    // An accepted value yields the empty string, which is what the table holds for success.
    EXPECT_EQ(r ? std::string() : r.error(), c.error) << c.value.dump();
  }
  auto client = json::from_value<Client>(Json::parse(R"(["id-1", "Name", "Proj"])"));
  ASSERT_TRUE(client);
  EXPECT_EQ(client->name, "Name");
  EXPECT_EQ(client->warningPercent, 0.0);
  // The first 17 elements get a type their field accepts: strings up to index 9, numbers after
  // that, with a list at 3 for projects, a string at 11 for billingModel and a boolean at 16 for
  // active. That leaves the surplus element as the sole reason to fail, so a wrong type can't be
  // reported first.
  Json eighteen = Json::array();
  for (int i = 0; i < 18; ++i) eighteen.push_back(i < 10 ? Json("") : Json(0));
  eighteen[3] = Json::array();
  eighteen[11] = "";
  eighteen[16] = true;
  EXPECT_EQ(json::from_value<Client>(eighteen).error(), "invalid length 18, expected fewer elements in array");
  EXPECT_EQ(json::from_value<Client>(Json(true)).error(), "invalid type: boolean `true`, expected struct Client");
  EXPECT_EQ(json::from_value<Client>(Json::parse(R"({"active": 1})")).error(),
            "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(json::from_value<Client>(Json::parse(R"({"hourlyRate": "5"})")).error(),
            "invalid type: string \"5\", expected f64");
  // Plain strings and booleans go through the same reader and share its wording. A string in a
  // message is quoted with its escapes, so a"b appears as "a\"b".
  EXPECT_EQ(json::from_value<std::string>(Json(2.5)).error(), "invalid type: floating point `2.5`, expected a string");
  EXPECT_EQ(json::from_value<bool>(Json::parse(R"("a\"b")")).error(),
            "invalid type: string \"a\\\"b\", expected a boolean");
}

// The text is trimmed first, including the no-break space U+00A0, and then compared with the
// camel-case and underscore spellings. The comparison is case-sensitive, and whatever matches
// neither retainer model, the empty text included, becomes "hourly".
TEST(BillingModel, Normalisation) {
  const std::pair<const char*, const char*> cases[] = {
      {"retainerFlat", "retainerFlat"},
      {"retainer_flat", "retainerFlat"},
      {" \u00a0retainer_plus_overage\t", "retainerPlusOverage"},
      {"retainerPlusOverage", "retainerPlusOverage"},
      {"RetainerFlat", "hourly"},
      {"retainer flat", "hourly"},
      {"", "hourly"},
      {"hourly", "hourly"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(normalize_billing_model(in), out) << in;
}

}  // namespace
}  // namespace vellamorth::retainer

namespace vellamorth::retainer {
namespace {

// Puts each special text at each position of runs of 0 to 19 letters, so an escape is tried at the
// start, in the middle and at the very end. A writer that copies plain stretches in blocks could
// go wrong at just one of these offsets.
TEST(JsonWriter, EscapesEveryPositionOfShortAndLongTexts) {
  // The slash, the space and the two bytes of ü must pass through unchanged; they guard against
  // escaping too much. The others need an escape.
  const std::string specials[] = {"\"", "\\", "\n", "\x01", "\x1f", "\t", "/", "\xc3\xbc", " "};
  for (std::size_t len = 0; len < 20; ++len) {
    for (std::size_t at = 0; at <= len; ++at) {
      for (const auto& sp : specials) {
        std::string text(len, 'a');
        text.insert(at, sp);
        EXPECT_EQ(json::to_compact(text), Json(text).dump()) << len << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace vellamorth::retainer

namespace vellamorth::retainer {
namespace {

// The store's texts as the reference writer writes them: the heavy store's shape, and a store of
// every kind of record and text.
TEST(StoreDataWriter, WritesWhatTheReferenceWriterWrites) {
  StoreData awkward = sample_store();
  // The key needs escapes too, as it is written by the same rules as values. The space after \x01
  // also ends the hex escape in this source.
  awkward.weeks["k\"\\\x01 \xc3\xbc"] = {RowData{"c\x1f",
                                                 "\\",
                                                 std::string(33, '"'),
                                                 std::string(17, '\n'),
                                                 {"\t", "a\x7f", "", "12345678", "\b\f\r", "/", "1h 30m"}}};
  awkward.invoices.push_back(InvoiceRecord{});
  // This sum is not exactly 0.3, so the writer needs all the digits of 0.30000000000000004 for the
  // value to survive a read. The next amount tries a small negative number.
  awkward.invoices.back().usedHours = 0.1 + 0.2;
  awkward.invoices.back().amountDue = -1e-5;
  // Set but empty, which has to be written as "" and not as the null of an unset date.
  awkward.invoices.back().paidAt = "";
  for (const StoreData& store : {bench::make_heavy_store({.years = 2}), awkward, StoreData{}}) {
    const std::string pretty = write_store_data(store);
    // The reference gets the writer's own text and not the store, so this judges the form alone.
    // Reading the text back, at the end of the loop, ties the values to the store.
    EXPECT_EQ(pretty, test::reference_text(pretty, true));
    const std::string compact = json::to_compact(store);
    EXPECT_EQ(compact, test::reference_text(compact, false));
    EXPECT_EQ(*read_store_data(pretty), store);
  }
}

// The long lists and maps of the root written in runs on other threads make the text written in
// one go: in both styles, through sinks of any piece size, with one helper or several, for
// stores with many runs, with an element longer than a run, with too few elements for two.
TEST(JsonWriter, RunsOnSeveralThreadsMakeTheSameText) {
  // One week of 400 rows with 700 characters of notes each, at least 280000 bytes, against a
  // single row of 300000 below: a long list that can be split, and one element that can't.
  StoreData long_week = sample_store();
  long_week.weeks["2026-06-01"].assign(400, RowData{"c", "n", "p", std::string(700, 'x'), {}});
  StoreData long_row = sample_store();
  long_row.weeks["2026-06-01"] = {RowData{"c", "n", "p", std::string(300000, 'y'), {}}};
  for (const StoreData& store :
       {bench::make_heavy_store({.years = 2}), long_week, long_row, sample_store(), StoreData{}}) {
    for (const auto style : {json::Writer::Style::Pretty, json::Writer::Style::Compact}) {
      // The expected text comes from the plain calls, which set no helpers, so a difference points
      // to the splitting or the joining of runs.
      const std::string whole =
          style == json::Writer::Style::Pretty ? write_store_data(store) : json::to_compact(store);
      for (const unsigned helpers : {1u, 3u}) {
        // Pieces of 64 bytes are far smaller than most rows, while 524288 bytes hold several
        // hundred of them.
        for (const std::size_t chunk : {std::size_t{64}, std::size_t{1} << 19}) {
          std::string buffer, streamed;
          json::Writer w(
              buffer, style, [&](std::string_view piece) { streamed += piece; }, chunk);
          // Has to come before the write, as it chooses how the lists and maps below are written.
          w.write_runs_on(helpers);
          json::write(w, store);
          // Hands over what is still in the buffer; without it the end of the text would be
          // missing from the comparison.
          w.finish();
          ASSERT_EQ(streamed, whole) << helpers << " " << chunk;
        }
      }
    }
  }
}

// Cutting the text into pieces may fall anywhere, even inside an escape or a number, and joining
// the pieces in order must still give the text written in one go.
TEST(JsonWriter, StreamedPiecesMakeTheSameText) {
  StoreData s = sample_store();
  // The quote after the 5000 letters puts an escape right behind a stretch that overflows all but
  // the largest piece size.
  s.weeks["2026-05-25"] = {RowData{"c", "n", "p", std::string(5000, 'x') + "\"", {}}};  // larger than a piece
  const std::string whole = write_store_data(s);
  // From one byte, where nearly any write crosses a limit, to 1048576 bytes, more than the whole
  // text.
  for (std::size_t chunk : {1, 7, 64, 1000, 1 << 20}) {
    std::string buffer, streamed;
    std::size_t pieces = 0;
    json::Writer w(
        buffer, json::Writer::Style::Pretty,
        [&](std::string_view piece) {
          streamed += piece;
          ++pieces;
        },
        chunk);
    // The sink's pieces are collected in streamed, which is complete only once finish() has run.
    json::write(w, s);
    w.finish();
    w.finish();  // a second finish hands over nothing more
    EXPECT_EQ(streamed, whole) << chunk;
    // A text longer than the piece size must arrive in at least two pieces, which shows that it is
    // passed on along the way and not held back until finish(). With the largest size, one piece
    // is enough.
    EXPECT_GE(pieces, chunk < whole.size() ? 2u : 1u) << chunk;
  }
}

}  // namespace
}  // namespace vellamorth::retainer
