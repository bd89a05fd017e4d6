/*
 * Decodes the page's settings calls, hands them to the retainer functions and turns each outcome
 * into a reply. Three handlers return that reply directly, while the settings form may go on to a
 * second step on the data store. That step depends on what the save reports as changed, so the
 * save has to come first.
 */
#include "app/commands_settings.hpp"

#include <cstdint>
#include <string>
#include <tuple>

#include "retainer/config.hpp"
#include "retainer/data_store.hpp"
#include "retainer/settings_form.hpp"

namespace vellamorth::app {

void register_settings_commands(CommandTable& table) {
  // Takes no arguments and ignores any that come.
  register_command(table, "get_config",
                   [](AppContext&, const Invocation&) -> Reply { return reply_of(retainer::get_config()); });

  register_command(table, "save_ui_prefs", [](AppContext&, const Invocation& inv) -> Reply {
    // Five of the six values are bools, so a key out of order would compile and quietly set
    // another preference.
    auto a = args<bool, bool, bool, bool, std::string, bool>(
        inv, {"compactView", "notesWrap", "burnCompact", "clientTabs", "activeClientId", "autoSave"});
    if (!a) return Reply::error(a.error());
    const auto& [compact_view, notes_wrap, burn_compact, client_tabs, active_client_id, auto_save] = *a;
    return reply_of(
        retainer::save_ui_prefs(compact_view, notes_wrap, burn_compact, client_tabs, active_client_id, auto_save));
  });

  register_command(table, "set_onboarding_completed", [](AppContext&, const Invocation&) -> Reply {
    return reply_of(retainer::set_onboarding_completed());
  });

  // The settings form: written under the settings lock without the store lock; only a changed
  // first day of the week then waits for the store lock, for the migration.
  register_command(table, "save_config", [](AppContext&, const Invocation& inv) -> Next {
    // Sixteen types pair with sixteen keys by position: the seventh, uint8_t, is weekStartDay, the
    // thirteenth, double, is taxRate, and the last, uint32_t, is nextInvoiceNumber.
    auto a = args<bool, std::string, std::string, std::string, std::string, std::string, std::uint8_t, std::string,
                  std::string, std::string, std::string, std::string, double, std::string, std::string, std::uint32_t>(
        inv, {"checkUpdates", "consultantName", "consultantLogoPath", "exportFolder", "updateSourceUrl", "dateFormat",
              "weekStartDay", "currencyCode", "currencySymbol", "consultantAddress", "invoiceTerms", "taxLabel",
              "taxRate", "paymentInstructions", "invoiceNumberPrefix", "nextInvoiceNumber"});
    if (!a) return Next::error(a.error());
    retainer::SettingsForm form;
    // The tie repeats that order, so a new setting needs its type, key and field at the same
    // position in all three lists.
    std::tie(form.check_updates, form.consultant_name, form.consultant_logo_path, form.export_folder,
             form.update_source_url, form.date_format, form.week_start_day, form.currency_code, form.currency_symbol,
             form.consultant_address, form.invoice_terms, form.tax_label, form.tax_rate, form.payment_instructions,
             form.invoice_number_prefix, form.next_invoice_number) = std::move(*a);
    auto saved = retainer::save_settings_form(form);
    if (!saved) return Next::error(saved.error());
    // Without a change to migrate, the call is answered here and never queues for the store lock.
    if (!saved->changed()) return Next::reply(Reply::null());
    // The change is captured by value because the step runs after this handler's locals are gone.
    return Next::locked(
        [change = *saved](retainer::DataStore& ds) { return retainer::migrate_for_settings_form(ds, change); });
  });
}

}  // namespace vellamorth::app
