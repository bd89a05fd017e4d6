// The data file's two readers on the same bytes: the quick reader and the text reader must agree
// on whether the bytes are a store, and on the store they read; the quick reader takes nothing
// that is not UTF-8, and writing what it read gives the text reader's writing byte for byte. The
// quick reader is also run as it runs on a long text, with the root's lists and maps read in
// pieces (on this thread only, to keep each run short).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/json_fast.hpp"
#include "core/utf8.hpp"
#include "retainer/data_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellamorth;
  // Read once in place (with room past the end) and once copied, as the two entries do.
  std::string text(reinterpret_cast<const char*>(data), size);
  text.reserve(size + json::kFastPadding);
  auto fast = json::from_text_fast<retainer::StoreData>(text, text.capacity());
  auto copied = json::from_text_fast<retainer::StoreData>(std::string_view(text));
  auto pieces = json::from_text_fast<retainer::StoreData>(text, text.capacity(), {.split_from = 0, .max_threads = 1});
  auto slow = json::from_text<retainer::StoreData>(text);
  if (fast.has_value() != copied.has_value() || fast.has_value() != pieces.has_value()) std::abort();
  if (fast.has_value() != static_cast<bool>(slow)) std::abort();
  if (!fast) return 0;
  if (!core::is_valid_utf8(text)) std::abort();
  if (!(*fast == *slow) || !(*copied == *slow) || !(*pieces == *slow)) std::abort();
  if (retainer::write_store_data(*fast) != retainer::write_store_data(*slow)) std::abort();
  return 0;
}
