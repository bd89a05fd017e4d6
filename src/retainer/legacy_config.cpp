/*
 * Turns key = value text into a Config in a single pass. read_legacy_config starts from the
 * defaults, cuts the text into lines and hands each key with its raw value to apply_line, which
 * trims the value, converts it and stores it. Lines take effect in file order, so a repeated key
 * ends with its last value. normalize_config runs once at the end, over the settings as a whole.
 */
#include "retainer/legacy_config.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/number.hpp"
#include "core/text.hpp"
#include "retainer/currency.hpp"

namespace vellamorth::retainer {
namespace {

// Decimal digits with an optional leading "+", no greater than `max`.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, so the new value can neither pass max nor wrap. With max
    // 255 and value 25, digit 5 gives (255 - 5) / 10 = 25 and is accepted, while digit 6 gives 24
    // and is refused. max must be at least 9, or max - digit could wrap.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Every two-character "\n" becomes a line feed, scanning once from left to right.
std::string unescape_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the end or before another character is copied as it stands. Backslashes do
    // not escape each other: two of them before an "n" give one backslash and a line feed.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Keys match by exact letter case. An empty value is still applied, so "consultant_name =" clears
// the name.
void apply_line(Config& c, std::string_view key, std::string_view raw) {
  const std::string value = core::trim(raw);
  if (key == "check_updates") {
    c.check_updates = parse_bool(value);
  } else if (key == "consultant_name") {
    c.consultant_name = value;
  } else if (key == "consultant_logo_path" || key == "consultant_logo_source_path") {
    // Both keys fill this one field; the later line wins.
    c.consultant_logo_path = value;
  } else if (key == "consultant_logo_icon_path") {
    c.consultant_logo_icon_path = value;
  } else if (key == "consultant_invoice_logo_path") {
    c.consultant_invoice_logo_path = value;
  } else if (key == "export_folder") {
    c.export_folder = value;
  } else if (key == "update_source_url") {
    c.update_source_url = value;
  } else if (key == "date_format") {
    c.date_format = normalize_date_format(value);
  } else if (key == "week_start_day") {
    const auto day = parse_unsigned(value, std::numeric_limits<std::uint8_t>::max());
    // 7 to 255 become 6, but 256, a minus sign or letters do not parse and give 1.
    c.week_start_day = day ? static_cast<std::uint8_t>(std::min<std::uint64_t>(*day, 6)) : 1;
  } else if (key == "currency_code") {
    c.currency_code = normalize_currency_code(value);
  } else if (key == "currency_symbol") {
    c.currency_symbol = core::is_blank(value) ? default_currency_symbol() : core::take_code_points(value, 4);
  } else if (key == "consultant_address") {
    c.consultant_address = unescape_newlines(value);
  } else if (key == "invoice_terms") {
    c.invoice_terms = unescape_newlines(value);
  } else if (key == "tax_label") {
    c.tax_label = value;
  } else if (key == "tax_rate") {
    c.tax_rate = clamp_tax_rate(core::parse_f64(value).value_or(0.0));
  } else if (key == "payment_instructions") {
    c.payment_instructions = unescape_newlines(value);
  } else if (key == "invoice_number_prefix") {
    c.invoice_number_prefix = normalize_invoice_number_prefix(value);
  } else if (key == "next_invoice_number") {
    const auto next = parse_unsigned(value, std::numeric_limits<std::uint32_t>::max());
    // Zero and numbers above 4294967295 both give 1.
    c.next_invoice_number = next && *next != 0 ? static_cast<std::uint32_t>(*next) : 1;
  } else if (key == "compact_view") {
    c.compact_view = parse_bool(value);
  } else if (key == "notes_wrap") {
    c.notes_wrap = parse_bool(value);
  } else if (key == "burn_compact") {
    c.burn_compact = parse_bool(value);
  } else if (key == "client_tabs") {
    c.client_tabs = parse_bool(value);
  } else if (key == "active_client_id") {
    c.active_client_id = value;
  } else if (key == "auto_save") {
    c.auto_save = parse_bool(value);
  } else if (key == "onboarding_completed") {
    c.onboarding_completed = parse_bool(value);
  } else if (key == "crash_reporting_enabled") {
    c.crash_reporting_enabled = parse_bool(value);
  }
  // Any other key: skipped.
}

}  // namespace

bool parse_bool(std::string_view text) {
  const std::string t = core::trim(text);
  return t == "1" || t == "on" || t == "yes" || t == "true";
}

Config read_legacy_config(std::string_view text) {
  Config config = default_config();
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    // The text moves on before any continue below, since a skipped line would otherwise be read
    // again forever.
    text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::string trimmed = core::trim(line);
    if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == '[') continue;
    // Only the first "=" splits the line, so "export_folder = a=b" keeps "a=b" as its value.
    const std::size_t eq = trimmed.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = core::trim(std::string_view(trimmed).substr(0, eq));
    apply_line(config, key, std::string_view(trimmed).substr(eq + 1));
  }
  return normalize_config(std::move(config));
}

}  // namespace vellamorth::retainer
