#include "core/os_error.hpp"

#include <fmt/format.h>

#include <cstring>

namespace vellamorth::core {

std::string os_error_text(int errnum) {
  // strerrordesc_np gives the English description without consulting the locale and is
  // thread-safe; it returns null for numbers that name no error.
  const char* desc = ::strerrordesc_np(errnum);
  if (desc == nullptr) return fmt::format("Unknown error {} (os error {})", errnum, errnum);
  return fmt::format("{} (os error {})", desc, errnum);
}

}  // namespace vellamorth::core
