/*
 * Folds two spellings of each retainer model into one constant and returns it as an owned string;
 * empty text gives kHourly.
 */
#include "retainer/records.hpp"

#include "core/text.hpp"

namespace vellamorth::retainer {

std::string normalize_billing_model(std::string_view model) {
  const std::string m = core::trim(model);
  if (m == "retainerFlat" || m == "retainer_flat") return std::string(kRetainerFlat);
  if (m == "retainerPlusOverage" || m == "retainer_plus_overage") return std::string(kRetainerPlusOverage);
  return std::string(kHourly);
}

}  // namespace vellamorth::retainer
