// Saving the settings form.
#include "retainer/settings_form.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/text.hpp"
#include "retainer/branding.hpp"
#include "retainer/config.hpp"
#include "retainer/currency.hpp"
#include "retainer/data_store.hpp"

namespace vellamorth::retainer {
namespace {

unsigned clamped_day(unsigned day) { return std::min(day, 6U); }

// The form's fields on the loaded settings. Texts are trimmed here; the other rules (the date
// format, the symbol's four characters or the locale's default, default terms and tax label, the
// tax rate's range, the prefix, a next number of at least 1) are the settings' normalisation.
Config merged(Config c, const SettingsForm& form, const std::optional<BrandingAssets>& branding) {
  c.check_updates = form.check_updates;
  c.consultant_name = core::trim(form.consultant_name);
  c.consultant_logo_path = branding ? core::trim(form.consultant_logo_path) : std::string();
  c.consultant_logo_icon_path = branding ? branding->icon_path.string() : std::string();
  c.consultant_invoice_logo_path = branding ? branding->invoice_logo_path.string() : std::string();
  c.export_folder = core::trim(form.export_folder);
  if (core::is_blank(c.update_source_url)) c.update_source_url = std::string(kDefaultUpdateSourceUrl);
  c.date_format = form.date_format;
  c.week_start_day = static_cast<std::uint8_t>(clamped_day(form.week_start_day));
  c.currency_code = normalize_currency_code(form.currency_code);
  c.currency_symbol = form.currency_symbol;
  c.consultant_address = core::trim(form.consultant_address);
  c.invoice_terms = core::trim(form.invoice_terms);
  c.tax_label = core::trim(form.tax_label);
  c.tax_rate = form.tax_rate;
  c.payment_instructions = core::trim(form.payment_instructions);
  c.invoice_number_prefix = form.invoice_number_prefix;
  c.next_invoice_number = form.next_invoice_number;
  return normalize_config(std::move(c));
}

}  // namespace

Result<WeekStartChange> save_settings_form(const SettingsForm& form) {
  // The images first, outside the settings lock: preparing a large logo takes a while, and the
  // preparation does not depend on the stored settings.
  std::optional<BrandingAssets> branding;
  const std::string logo = core::trim(form.consultant_logo_path);
  if (!logo.empty()) {
    auto prepared = validate_and_prepare_branding(logo, true);
    if (!prepared) return make_error(prepared.error());
    branding = std::move(*prepared);
  }

  ConfigLock lock;
  const Config loaded = Config::load();
  const Config next = merged(loaded, form, branding);
  if (Status saved = Config::save(next); !saved) return make_error(saved.error());
  return WeekStartChange{clamped_day(loaded.week_start_day), clamped_day(next.week_start_day)};
}

Status migrate_for_settings_form(DataStore& store, const WeekStartChange& change) {
  if (!change.changed()) return {};
  {
    ConfigLock lock;
    if (clamped_day(Config::load().week_start_day) != change.new_day) return {};
  }
  Status migrated = store.migrate_week_start(change.new_day);
  if (migrated) return migrated;

  // The weeks are still stored for the old first day: give the settings that day back, unless a
  // later save of the form has changed it meanwhile.
  Status restored = update_config([&](Config& c) -> Status {
    if (clamped_day(c.week_start_day) == change.new_day) c.week_start_day = static_cast<std::uint8_t>(change.old_day);
    return {};
  });
  if (restored) return migrated;
  return make_error(fmt::format("{}; setting the first day of the week back to {} failed as well: {}", migrated.error(),
                                change.old_day, restored.error()));
}

}  // namespace vellamorth::retainer
