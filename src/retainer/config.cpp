/*
 * Loads, cleans and writes the settings. Loading tries the settings file, then the legacy file,
 * then built-in defaults; what comes from the settings file passes through normalize_config, and
 * so does everything written back. Changes go through update_config, which loads, applies a
 * callback and saves under one hold of a lock shared by the whole process. A settings file that
 * cannot be read is moved aside before a new one is written.
 */
#include "retainer/config.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <utility>

#include "core/clock.hpp"
#include "core/dirs.hpp"
#include "core/fs.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"
#include "retainer/currency.hpp"
#include "retainer/legacy_config.hpp"

namespace vellamorth::retainer {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kConfigFolder = "vellamorth";
constexpr std::string_view kDefaultDateFormat = "local";
constexpr std::string_view kDefaultTaxLabel = "Tax";
constexpr std::string_view kDefaultPrefix = "INV";

// Recursive because update_config holds it while load and save take it again on the same thread; a
// plain mutex would deadlock there. The local static is created once, on first use, even when
// threads race for it.
std::recursive_mutex& settings_mutex() {
  static std::recursive_mutex m;
  return m;
}

// lstat looks at the entry itself and does not follow links, so a dangling link counts as present
// rather than missing.
bool exists_at(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// The code that a well-known symbol stands for, when the settings name no code.
std::optional<std::string_view> code_for_symbol(std::string_view symbol) {
  struct Row {
    std::string_view symbol;
    std::string_view code;
  };
  // The match is exact, and a symbol not listed, such as a bare "$", gives no code;
  // normalize_config then takes the default code.
  static constexpr std::array<Row, 8> kRows = {{
      {"\u20AC", "EUR"},
      {"\u20B9", "INR"},
      {"\u20A9", "KRW"},
      {"\u00A3", "GBP"},
      {"\u00A5", "JPY"},
      {"R$", "BRL"},
      {"C$", "CAD"},
      {"A$", "AUD"},
  }};
  for (const Row& r : kRows) {
    if (r.symbol == symbol) return r.code;
  }
  return std::nullopt;
}

// The trimmed symbol cut to four code points, or the locale's symbol when it is blank.
std::string normalize_symbol(std::string_view symbol) {
  // Trimming comes first so that leading blanks do not use up the four places. Counting code
  // points rather than bytes keeps a symbol like the euro sign, three bytes in UTF-8, from being
  // split.
  std::string s = core::take_code_points(core::trim(symbol), 4);
  if (s.empty()) return default_currency_symbol();
  return s;
}

// Missing and Unreadable are kept apart for save: the first means there is nothing to preserve,
// the second that a file must be moved aside first.
enum class FileState { Missing, Unreadable, Readable };

// The config is meaningful only when the state is Readable; otherwise it holds just its initial
// values.
struct SettingsFile {
  FileState state = FileState::Missing;
  Config config;
};

SettingsFile read_settings_file(const fs::path& file) {
  SettingsFile out;
  if (!exists_at(file)) return out;
  // Set before the attempts, so that each early return below reports a file that is there but
  // failed to read, to be valid UTF-8 or to parse.
  out.state = FileState::Unreadable;
  auto text = core::read_file(file);
  if (!text || !core::is_valid_utf8(*text)) return out;
  auto config = json::from_text<Config>(*text);
  if (!config) return out;
  out.state = FileState::Readable;
  out.config = std::move(*config);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Defaults and normalisation

Config default_config() {
  Config c;
  c.check_updates = true;
  c.update_source_url = std::string(kDefaultUpdateSourceUrl);
  c.date_format = std::string(kDefaultDateFormat);
  c.week_start_day = 1;
  c.currency_code = default_currency_code();
  c.currency_symbol = default_currency_symbol();
  c.invoice_terms = std::string(kDefaultInvoiceTerms);
  c.tax_label = std::string(kDefaultTaxLabel);
  c.tax_rate = 0.0;
  c.invoice_number_prefix = std::string(kDefaultPrefix);
  c.next_invoice_number = 1;
  c.auto_save = true;
  return c;
}

std::string normalize_date_format(std::string_view format) {
  // Case matters: " iso " becomes "iso", while "ISO" falls back to "local".
  std::string f = core::trim(format);
  if (f == "us" || f == "iso" || f == "local" || f == "europe") return f;
  return std::string(kDefaultDateFormat);
}

std::string normalize_invoice_number_prefix(std::string_view prefix) {
  std::string out;
  for (char ch : core::trim(prefix)) {
    // Plain ASCII ranges, independent of the locale: "INV 20/24-" becomes "INV2024-", and the
    // bytes of a non-ASCII letter are all dropped. A prefix with nothing left, such as "##",
    // becomes "INV".
    const bool keep =
        (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
    if (keep) out += ch;
  }
  if (out.empty()) return std::string(kDefaultPrefix);
  return out;
}

double clamp_tax_rate(double rate) {
  // "Not above 0" also catches not-a-number (and gives -0 a plain 0).
  if (!(rate > 0)) return 0.0;
  // A rate of 150 is stored as 100; positive infinity ends here too.
  if (rate > 100) return 100.0;
  return rate;
}

Config normalize_config(Config c) {
  c.date_format = normalize_date_format(c.date_format);
  // Keeps the day within 0 to 6; a stored 9 becomes 6 rather than wrapping round.
  c.week_start_day = std::min<std::uint8_t>(c.week_start_day, 6);
  if (!core::is_blank(c.currency_code)) {
    c.currency_code = normalize_currency_code(c.currency_code);
  } else {
    // Must run before the symbol is normalized below, which would replace a blank one with the
    // locale's and so hide that none was given. With no code, " € " gives "EUR". The result points
    // into the static table, so it outlives the trimmed temporary.
    const auto guessed = code_for_symbol(core::trim(c.currency_symbol));
    c.currency_code = guessed ? std::string(*guessed) : default_currency_code();
  }
  c.currency_symbol = normalize_symbol(c.currency_symbol);
  if (core::is_blank(c.invoice_terms)) c.invoice_terms = std::string(kDefaultInvoiceTerms);
  if (core::is_blank(c.tax_label)) c.tax_label = std::string(kDefaultTaxLabel);
  c.tax_rate = clamp_tax_rate(c.tax_rate);
  c.invoice_number_prefix = normalize_invoice_number_prefix(c.invoice_number_prefix);
  // Zero counts as unset; numbering starts at 1.
  if (c.next_invoice_number == 0) c.next_invoice_number = 1;
  return c;
}

// Cleans a copy and leaves config untouched; fields not named here pass through as they are.
ConfigPublic to_public(const Config& config) {
  ConfigPublic p{config};
  p.date_format = normalize_date_format(config.date_format);
  p.week_start_day = std::min<std::uint8_t>(config.week_start_day, 6);
  p.currency_code = normalize_currency_code(config.currency_code);
  p.currency_symbol = normalize_symbol(config.currency_symbol);
  if (core::is_blank(p.invoice_terms)) p.invoice_terms = std::string(kDefaultInvoiceTerms);
  if (core::is_blank(p.tax_label)) p.tax_label = std::string(kDefaultTaxLabel);
  p.tax_rate = clamp_tax_rate(config.tax_rate);
  p.invoice_number_prefix = normalize_invoice_number_prefix(config.invoice_number_prefix);
  if (p.next_invoice_number == 0) p.next_invoice_number = 1;
  return p;
}

// ---------------------------------------------------------------------------------------------
// The settings file

std::optional<fs::path> config_dir() {
  auto base = core::config_dir();
  if (!base) return std::nullopt;
  fs::path dir = *base / kConfigFolder;
  (void)core::create_dirs(dir);  // a folder that cannot be made shows when something is written
  return dir;
}

ConfigLock::ConfigLock() : lock_(settings_mutex()) {}
ConfigLock::~ConfigLock() = default;

// Returns usable settings in every case and has no way to report a failed read; save checks the
// file again for itself.
Config Config::load() {
  ConfigLock lock;
  if (auto dir = config_dir()) {
    SettingsFile file = read_settings_file(*dir / kConfigFileName);
    if (file.state == FileState::Readable) return normalize_config(std::move(file.config));

    // Reached both when the settings file is missing and when it is unreadable.
    const fs::path legacy = *dir / kLegacyConfigFileName;
    if (exists_at(legacy)) {
      auto text = core::read_file(legacy);
      const bool usable = text && core::is_valid_utf8(*text);
      // A legacy file that cannot be read or is not UTF-8 is handed over as empty text, so
      // read_legacy_config decides the result, not default_config below.
      return read_legacy_config(usable ? std::string_view(*text) : std::string_view{});
    }
  }
  return default_config();
}

Status Config::save(const Config& config) {
  ConfigLock lock;
  const auto dir = config_dir();
  if (!dir) return make_error(std::string(kNoConfigPath));
  const fs::path file = *dir / kConfigFileName;

  // A settings file that is there but cannot be read holds what the user had (the invoice
  // counter, the consultant's details): keep it under a name of its own rather than write over it.
  if (read_settings_file(file).state == FileState::Unreadable) {
    // If the move fails, the save stops here, so the unreadable file is not overwritten.
    auto moved = core::set_aside(file, "unreadable", core::now());
    if (!moved) return make_error(moved.error());
  }

  // Normalizes a copy: the caller's config keeps its own values, which may differ from those
  // written.
  const std::string text = json::to_pretty(normalize_config(config));
  return core::write_file_atomic(file, text);
}

// The lock spans load, change and save. Otherwise two threads could both load invoice number 7,
// and the later save would undo the earlier one's change. When the change returns an error,
// nothing is written.
Status update_config(const std::function<Status(Config&)>& change) {
  ConfigLock lock;
  Config config = Config::load();
  if (Status s = change(config); !s) return s;
  return Config::save(config);
}

// ---------------------------------------------------------------------------------------------
// The settings commands' operations

ConfigPublic get_config() { return to_public(Config::load()); }

// Replaces all six preferences at once, so a caller must pass the current value of those it does
// not mean to change; other settings keep what load returned.
Status save_ui_prefs(bool compact_view, bool notes_wrap, bool burn_compact, bool client_tabs,
                     std::string_view active_client_id, bool auto_save) {
  return update_config([&](Config& c) -> Status {
    c.compact_view = compact_view;
    c.notes_wrap = notes_wrap;
    c.burn_compact = burn_compact;
    c.client_tabs = client_tabs;
    c.active_client_id = core::trim(active_client_id);
    c.auto_save = auto_save;
    return {};
  });
}

Status set_onboarding_completed() {
  return update_config([](Config& c) -> Status {
    c.onboarding_completed = true;
    return {};
  });
}

}  // namespace vellamorth::retainer
