/*
 * Builds the release list from string literals on each call and returns it by value, so callers
 * share no state and may change their copy. The list order is the only record of sequence, since
 * neighbouring entries can carry the same date; a new release therefore goes at the top.
 */
#include "app/changelog.hpp"

namespace vellamorth::app {

std::vector<ChangelogEntry> get_changelog() {
  // Adjacent literals join without a separator, so a summary split over lines needs the space
  // before its closing quote.
  return {
      {"0.1.0", "2026-05-20",
       "Release candidate: localized dates, week-start aware calendars, clearer billing controls, invoice export "
       "audit trail, and refined onboarding/help."},
      {"0.0.4", "2026-05-20",
       "Billing polish: sent-date picker, re-export safeguards, invoice number recovery, payment tracking, and "
       "month-specific billing summaries."},
      {"0.0.3", "2026-05-19",
       "Retainer billing foundation: hourly, flat retainer, and retainer-plus-overage invoice math with branded HTML "
       "invoice export."},
      {"0.0.2", "2026-05-19",
       "Daily workflow upgrades: keyboard grid navigation, undo/redo, autosave, copy-last-week, notes, and duplicate "
       "client/project guards."},
      {"0.0.1", "2026-05-18",
       "Initial local-first build with client retainers, weekly hour entry, burn status, overage math, CSV export, "
       "and JSON backup/restore."},
  };
}

}  // namespace vellamorth::app
