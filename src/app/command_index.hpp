#pragma once
// The command index: every command of the page, where it runs and how it uses the store lock,
// written once. The table (dispatcher.hpp) takes both from here when a handler is registered, so
// a handler says only what it does.
//
// To find a command: its line below names the file that registers its handler; the handler
// decodes its arguments (args.hpp, by the records of retainer/records.hpp and their descriptions),
// runs one operation of the store (retainer/weeks.hpp, clients.hpp, burn.hpp, invoices.hpp, ...)
// or of its documents (retainer/documents/documents.hpp) and replies; the argument and not-found
// texts are made in error_texts.hpp.
#include <array>
#include <string_view>

namespace vellamorth::app {

enum class Runs { MainThread, Async };

// How an async command uses the store lock: not at all, around its whole operation, or only
// around one inner step of its own body.
enum class LockShape { None, Whole, Inner };

struct CommandInfo {
  std::string_view name;
  Runs runs;
  LockShape lock;  // None for the main-thread commands, which never take it
};

// A name listed here matches nothing until its handler is registered.
inline constexpr auto kCommandIndex = std::to_array<CommandInfo>({
    // commands_settings.cpp (save_config below)
    {"get_config", Runs::MainThread, LockShape::None},
    {"save_ui_prefs", Runs::MainThread, LockShape::None},
    {"set_onboarding_completed", Runs::MainThread, LockShape::None},
    // version history
    {"get_changelog", Runs::MainThread, LockShape::None},
    // the desktop: installation, install prompt and dock pin
    {"check_install_prompt", Runs::MainThread, LockShape::None},
    {"install_app", Runs::MainThread, LockShape::None},
    {"skip_install_prompt", Runs::MainThread, LockShape::None},
    {"dock_pin_available", Runs::MainThread, LockShape::None},
    {"pin_to_dock", Runs::MainThread, LockShape::None},
    // commands_branding.cpp: branding images
    {"validate_branding_image", Runs::MainThread, LockShape::None},
    // commands_clients.cpp
    {"get_clients", Runs::Async, LockShape::Whole},
    {"save_client", Runs::Async, LockShape::Whole},
    {"delete_client", Runs::Async, LockShape::Whole},
    // commands_weeks.cpp
    {"get_week_rows", Runs::Async, LockShape::Whole},
    {"save_week_rows", Runs::Async, LockShape::Whole},
    {"copy_last_week", Runs::Async, LockShape::Whole},
    // commands_burn.cpp
    {"get_burn_summaries", Runs::Async, LockShape::Whole},
    // commands_invoices.cpp
    {"get_monthly_invoices", Runs::Async, LockShape::Whole},
    {"get_invoice_months", Runs::Async, LockShape::Whole},
    {"update_invoice_status", Runs::Async, LockShape::Whole},
    {"reassign_invoice_number", Runs::Async, LockShape::Whole},
    // commands_exports.cpp: the exports and opening them
    {"export_period_csv", Runs::Async, LockShape::Whole},
    {"export_invoice_html", Runs::Async, LockShape::Whole},
    {"export_invoice_pdf", Runs::Async, LockShape::Whole},
    {"open_export_file", Runs::Async, LockShape::None},
    // commands_backup.cpp
    {"export_data_backup", Runs::Async, LockShape::Whole},
    {"restore_data_backup", Runs::Async, LockShape::Whole},
    // the update check
    {"check_for_update", Runs::Async, LockShape::None},
    // commands_settings.cpp: the settings form, with the store lock around the week-start
    // migration only
    {"save_config", Runs::Async, LockShape::Inner},
});

// The index entry of exactly this name (compared byte for byte), or nullptr.
constexpr const CommandInfo* find_command_info(std::string_view name) {
  for (const CommandInfo& c : kCommandIndex) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace vellamorth::app
