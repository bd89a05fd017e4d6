// The GNOME dock shows the desktop entries listed in org.gnome.shell's favorite-apps; gsettings
// reads and writes that list in its GVariant text form (['a.desktop', 'b.desktop'], or "@as []").
#include <fmt/format.h>

#include "core/text.hpp"
#include "core/utf8.hpp"
#include "desktop/installer.hpp"

namespace vellamorth::desktop::installer {
namespace {

// The launcher entry's file name as the list holds it, quotes included, so that
// 'old-vellamorth.desktop' does not count.
constexpr std::string_view kEntry = "'vellamorth.desktop'";
constexpr std::string_view kNotAvailable = "gsettings not available";

std::vector<std::string> gsettings(std::string_view verb) {
  return {"gsettings", std::string(verb), "org.gnome.shell", "favorite-apps"};
}

}  // namespace

std::optional<std::string> favourites_with_entry(std::string_view current) {
  if (current.find(kEntry) != std::string_view::npos) return std::nullopt;
  if (current == "@as []" || current == "[]") return fmt::format("[{}]", kEntry);
  while (current.ends_with(']')) current.remove_suffix(1);
  while (current.ends_with(',')) current.remove_suffix(1);
  return fmt::format("{}, {}]", core::trim(current), kEntry);
}

bool is_dock_pin_available(std::chrono::milliseconds helper_limit) {
  const auto run = run_program(gsettings("get"), Output::Capture, helper_limit);
  return run && run->succeeded;
}

Status pin_to_dock(std::chrono::milliseconds helper_limit) {
  const auto get = run_program(gsettings("get"), Output::Capture, helper_limit);
  if (!get) return make_error(get.error());
  if (!get->succeeded) return make_error(std::string(kNotAvailable));

  const auto list = favourites_with_entry(core::trim(core::to_utf8_lossy(get->out)));
  if (!list) return {};  // pinned already

  std::vector<std::string> set = gsettings("set");
  set.push_back(*list);
  const auto run = run_program(set, Output::Inherit, helper_limit);
  if (!run) return make_error(run.error());
  // A list gsettings refused (or a gsettings that hung) left the dock as it was.
  if (!run->succeeded) return make_error(std::string(kNotAvailable));
  return {};
}

}  // namespace vellamorth::desktop::installer
