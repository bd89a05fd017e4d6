#pragma once
// Saving the settings form: the form's values merged into the stored settings, the logo's images
// prepared, and, when the first day of the week changes, every stored week moved to it.
//
// The command runs this in two steps, so that no lock is waited for while another is held:
//   1. save_settings_form, under the settings lock alone (never under the store lock);
//   2. only when the first day changed, under the store lock: migrate_for_settings_form, which
//      takes the settings lock inside it (store, then settings: the one lock order).
#include <cstdint>
#include <string>

#include "core/result.hpp"

namespace vellamorth::retainer {

struct DataStore;

// The form's sixteen values, in the order the command decodes them.
struct SettingsForm {
  bool check_updates = false;
  std::string consultant_name;
  std::string consultant_logo_path;
  std::string export_folder;
  std::string update_source_url;  // not used: the stored address is kept
  std::string date_format;
  std::uint8_t week_start_day = 0;
  std::string currency_code;
  std::string currency_symbol;
  std::string consultant_address;
  std::string invoice_terms;
  std::string tax_label;
  double tax_rate = 0;
  std::string payment_instructions;
  std::string invoice_number_prefix;
  std::uint32_t next_invoice_number = 0;
};

// The first day of the week as the settings held it before the form was saved, and after.
struct WeekStartChange {
  unsigned old_day = 0;
  unsigned new_day = 0;
  bool changed() const { return old_day != new_day; }
};

// Prepares the logo's images when a logo is given (failing with the branding's error before
// anything is written), then, under the settings lock, loads the settings, sets the form's
// fields by their rules (texts trimmed, the rest normalised), keeps the view preferences, the
// set-up flag and the stored update address, and saves. Returns the first day before and after.
Result<WeekStartChange> save_settings_form(const SettingsForm& form);

// Moves the weeks to the new first day; call with the store lock held, after save_settings_form.
// Nothing happens when the settings no longer name the new first day: a later save of the form
// has changed it again and its own migration follows. When the migration's save fails, the store
// keeps its old weeks and the settings get the old first day back, so that the weeks and the
// first day they are stored for still agree; the error says when that write failed too.
Status migrate_for_settings_form(DataStore& store, const WeekStartChange& change);

}  // namespace vellamorth::retainer
