/*
 * Builds page addresses on one fixed origin and recognises that origin by exact text comparison.
 */
#include "shell/app_config.hpp"

#include <string_view>

namespace vellamorth::shell {

std::string page_url(const std::string& page) { return std::string(kPageOrigin) + "/" + page; }

bool is_own_page_uri(const std::string& uri) {
  const std::string_view origin = kPageOrigin;
  std::string_view u = uri;
  if (u.substr(0, origin.size()) != origin) return false;
  u.remove_prefix(origin.size());
  return u.empty() || u.front() == '/' || u.front() == '?' || u.front() == '#';
}

}  // namespace vellamorth::shell
