// The legacy settings reader on arbitrary UTF-8 text (the load treats any other file as empty):
// it never fails, and what it gives is a normal record (a fixed point of normalisation, with a
// finite tax rate) that the settings file can hold.
#include "retainer/legacy_config.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/utf8.hpp"
#include "retainer/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellamorth;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!core::is_valid_utf8(text)) return 0;
  const retainer::Config config = retainer::read_legacy_config(text);
  if (!(retainer::normalize_config(config) == config)) std::abort();
  if (!std::isfinite(config.tax_rate) || config.tax_rate < 0 || config.tax_rate > 100) std::abort();
  if (config.week_start_day > 6 || config.next_invoice_number == 0) std::abort();

  auto again = json::from_text<retainer::Config>(json::to_pretty(config));
  if (!again || !(*again == config)) std::abort();
  return 0;
}
