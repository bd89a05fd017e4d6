#pragma once
// The settings record, its defaults and normalisation, the settings file, and the process-wide
// settings lock under which every writer loads, changes and saves.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/json.hpp"
#include "core/result.hpp"

namespace vellamorth::retainer {

inline constexpr std::string_view kConfigFileName = "vellamorth_config.json";
inline constexpr std::string_view kLegacyConfigFileName = "vellamorth.conf";
inline constexpr std::string_view kNoConfigPath = "Cannot determine config path";
// The payment terms of settings that give none, and of an invoice document whose settings give
// none.
inline constexpr std::string_view kDefaultInvoiceTerms = "Due on receipt";

// The default address of the update manifest; a build may set its own.
#ifdef VELLAMORTH_UPDATE_SOURCE_URL
inline constexpr std::string_view kDefaultUpdateSourceUrl = VELLAMORTH_UPDATE_SOURCE_URL;
#else
inline constexpr std::string_view kDefaultUpdateSourceUrl = "https://vellamorth.app/updates/latest.json";
#endif

// The settings as the settings file holds them (snake_case keys, in this order). A record read
// from a file starts from these zero values, not from default_config().
struct Config {
  bool check_updates = false;
  std::string consultant_name;
  std::string consultant_logo_path;
  std::string consultant_logo_icon_path;
  std::string consultant_invoice_logo_path;
  std::string export_folder;
  std::string update_source_url;
  std::string date_format;          // "local", "us", "europe" or "iso"
  std::uint8_t week_start_day = 0;  // 0 Sunday ... 6 Saturday
  std::string currency_code;
  std::string currency_symbol;
  std::string consultant_address;
  std::string invoice_terms;
  std::string tax_label;
  double tax_rate = 0;  // percent, 0 to 100
  std::string payment_instructions;
  std::string invoice_number_prefix;
  std::uint32_t next_invoice_number = 0;
  bool compact_view = false;
  bool notes_wrap = false;
  bool burn_compact = false;
  bool client_tabs = false;
  std::string active_client_id;
  bool auto_save = false;
  bool onboarding_completed = false;
  bool crash_reporting_enabled = false;

  bool operator==(const Config&) const = default;

  // The settings file read afresh, normalised. Never fails: a missing or unreadable settings
  // file gives the legacy file's settings, else the defaults. Writes nothing.
  static Config load();
  // Normalises a copy of `config` and writes it whole over the settings file. A settings file
  // that is there but unreadable is first moved aside under a name of its own.
  static Status save(const Config& config);
};

// The same settings as the page receives them: camelCase keys, same order, same values.
struct ConfigPublic : Config {};

// Both key sets from one list: (member = snake_case key, camelCase key).
#define VELLAMORTH_CONFIG_FIELDS(X)                          \
  X(check_updates, checkUpdates)                             \
  X(consultant_name, consultantName)                         \
  X(consultant_logo_path, consultantLogoPath)                \
  X(consultant_logo_icon_path, consultantLogoIconPath)       \
  X(consultant_invoice_logo_path, consultantInvoiceLogoPath) \
  X(export_folder, exportFolder)                             \
  X(update_source_url, updateSourceUrl)                      \
  X(date_format, dateFormat)                                 \
  X(week_start_day, weekStartDay)                            \
  X(currency_code, currencyCode)                             \
  X(currency_symbol, currencySymbol)                         \
  X(consultant_address, consultantAddress)                   \
  X(invoice_terms, invoiceTerms)                             \
  X(tax_label, taxLabel)                                     \
  X(tax_rate, taxRate)                                       \
  X(payment_instructions, paymentInstructions)               \
  X(invoice_number_prefix, invoiceNumberPrefix)              \
  X(next_invoice_number, nextInvoiceNumber)                  \
  X(compact_view, compactView)                               \
  X(notes_wrap, notesWrap)                                   \
  X(burn_compact, burnCompact)                               \
  X(client_tabs, clientTabs)                                 \
  X(active_client_id, activeClientId)                        \
  X(auto_save, autoSave)                                     \
  X(onboarding_completed, onboardingCompleted)               \
  X(crash_reporting_enabled, crashReportingEnabled)

// The built-in defaults; asks the locale for the currency on every call. Already normal.
Config default_config();

// Makes any record valid: a known date format, week start 0 to 6, a three-letter currency code
// (guessed from a well-known symbol when the code is blank), a symbol of one to four code points,
// non-blank terms and tax label, a tax rate from 0 to 100 (not-a-number gives 0), a prefix of
// ASCII letters, digits, "-" and "_", and a next invoice number of at least 1. Nothing else is
// touched, not even trimmed.
Config normalize_config(Config config);

// The trimmed text when it is exactly "us", "iso", "local" or "europe", else "local".
std::string normalize_date_format(std::string_view format);

// The trimmed text with everything but ASCII letters, digits, "-" and "_" dropped; "INV" when
// nothing is left.
std::string normalize_invoice_number_prefix(std::string_view prefix);

// The tax rate limited to 0 to 100; not-a-number gives 0.
double clamp_tax_rate(double rate);

// The settings as `get_config` replies them, each field by the normalisation's rule.
ConfigPublic to_public(const Config& config);

// "vellamorth" in the user's configuration directory, created (with its parents) on every call
// that gives a path; none when there is no configuration directory. A failed creation is ignored.
std::optional<std::filesystem::path> config_dir();

// ---------------------------------------------------------------------------------------------
// The settings lock
//
// One process-wide lock orders every load-change-save of the settings, so that no change is lost
// and saves never race. It is recursive: Config::load and Config::save take it too, so they may
// be called with or without it held. It is an ordinary thread-owned lock: hold it only across
// synchronous code, never across an await. Lock order: the store lock first, then this one;
// never wait for the store while holding it.

class ConfigLock {
 public:
  ConfigLock();
  ~ConfigLock();
  ConfigLock(const ConfigLock&) = delete;
  ConfigLock& operator=(const ConfigLock&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

// Under the settings lock: loads the settings, calls `change` on them and, when it succeeds,
// saves them. An error of `change` is returned and nothing is saved.
Status update_config(const std::function<Status(Config&)>& change);

// ---------------------------------------------------------------------------------------------
// The settings commands' operations

// Every setting, normalised, as the page receives it. Never fails.
ConfigPublic get_config();

// Stores the page's six view preferences (the client id trimmed); nothing else changes.
Status save_ui_prefs(bool compact_view, bool notes_wrap, bool burn_compact, bool client_tabs,
                     std::string_view active_client_id, bool auto_save);

// Records that the set-up assistant is done.
Status set_onboarding_completed();

}  // namespace vellamorth::retainer

namespace vellamorth::json {

#define VELLAMORTH_CONFIG_SNAKE(member, camel) std::make_tuple(json::field(#member, &retainer::Config::member)),
#define VELLAMORTH_CONFIG_CAMEL(member, camel) std::make_tuple(json::field(#camel, &retainer::ConfigPublic::member)),

template <>
struct Record<retainer::Config> {
  static constexpr std::string_view name = "Config";
  static constexpr auto fields = std::tuple_cat(VELLAMORTH_CONFIG_FIELDS(VELLAMORTH_CONFIG_SNAKE) std::tuple<>{});
};

template <>
struct Record<retainer::ConfigPublic> {
  static constexpr std::string_view name = "ConfigPublic";
  static constexpr auto fields = std::tuple_cat(VELLAMORTH_CONFIG_FIELDS(VELLAMORTH_CONFIG_CAMEL) std::tuple<>{});
};

#undef VELLAMORTH_CONFIG_SNAKE
#undef VELLAMORTH_CONFIG_CAMEL

static_assert(std::tuple_size_v<std::decay_t<decltype(Record<retainer::Config>::fields)>> == 26);

}  // namespace vellamorth::json
