// The settings file's reader on arbitrary bytes: it either rejects them with a text or yields a
// record whose normalisation settles on a fixed point and whose written form reads back to the same record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "retainer/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellamorth;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto config = json::from_text<retainer::Config>(text);
  if (!config) {
    if (config.error().empty()) std::abort();
    return 0;
  }
  // A symbol is cut to four characters after it is trimmed, so a cut can end in blanks that the
  // next normalisation trims: the second normalisation reaches the fixed point.
  const retainer::Config normal = retainer::normalize_config(retainer::normalize_config(*config));
  if (!(retainer::normalize_config(normal) == normal)) std::abort();
  if (!std::isfinite(normal.tax_rate) || normal.tax_rate < 0 || normal.tax_rate > 100) std::abort();
  if (normal.week_start_day > 6 || normal.next_invoice_number == 0) std::abort();

  const std::string written = json::to_pretty(normal);
  auto again = json::from_text<retainer::Config>(written);
  if (!again || !(*again == normal)) std::abort();
  if (json::to_pretty(*again) != written) std::abort();
  return 0;
}
