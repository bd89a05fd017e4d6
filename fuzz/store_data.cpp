// The data file's reader on arbitrary bytes: it either rejects them with a text or yields a store
// whose written form reads back to the same store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "retainer/data_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellamorth::retainer;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto store = read_store_data(text);
  if (!store) {
    if (store.error().empty()) std::abort();
    return 0;
  }
  const std::string written = write_store_data(*store);
  auto again = read_store_data(written);
  if (!again || !(*again == *store)) std::abort();
  if (write_store_data(*again) != written) std::abort();
  return 0;
}
