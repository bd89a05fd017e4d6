// The command arguments on arbitrary bytes, as the page or the command-line tool would send them:
// the text is read as a request's value, and every argument the commands decode is decoded from
// it. Each either fails with a text naming its argument, or gives a value whose reply form reads
// back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/args.hpp"
#include "core/json_value.hpp"
#include "retainer/config.hpp"
#include "retainer/records.hpp"

namespace {

using namespace vellamorth;

template <class T>
void decode(const app::Invocation& inv, std::string_view key) {
  Result<T> value = app::arg<T>(inv, key);
  if (!value) {
    if (value.error().find(key) == std::string::npos) std::abort();
    return;
  }
  auto reply = json::parse_value(json::to_compact(*value));
  if (!reply) std::abort();
  Result<T> again = json::from_value<T>(*reply);
  if (!again || !(*again == *value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto args = json::parse_value(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!args) return 0;
  app::Invocation inv;
  inv.name = "fuzz";
  inv.args = std::move(*args);
  decode<retainer::Client>(inv, "client");
  decode<retainer::RowData>(inv, "row");
  decode<std::vector<retainer::RowData>>(inv, "rows");
  decode<retainer::InvoiceRecord>(inv, "invoice");
  decode<retainer::StoreData>(inv, "data");
  decode<retainer::ConfigPublic>(inv, "config");
  decode<std::string>(inv, "weekStart");
  decode<std::optional<double>>(inv, "amountPaid");
  decode<std::optional<bool>>(inv, "locked");
  decode<std::optional<std::string>>(inv, "sentAt");
  decode<bool>(inv, "compactView");
  return 0;
}
