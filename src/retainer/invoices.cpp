// The monthly invoices: synchronisation from the burn figures, numbering, status and export marks.
#include "retainer/invoices.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/clock.hpp"
#include "core/dates.hpp"
#include "core/text.hpp"
#include "core/timestamp.hpp"
#include "retainer/data_store.hpp"
#include "retainer/hours.hpp"

namespace vellamorth::retainer {

namespace {

constexpr std::string_view kInvoiceNotFound = "Invoice not found";
constexpr std::string_view kInvalidReference = "Invalid reference date";

// x when it is greater than 0, else 0 (also for a value that is not a number).
double positive_or_zero(double x) { return x > 0 ? x : 0; }

// Also catches infinity, which positive_or_zero lets through; the two are combined where both
// matter.
double finite_or_zero(double x) { return std::isfinite(x) ? x : 0; }

// The first match wins. The pointer leads into the list itself, so it holds only until a record is
// added or erased.
InvoiceRecord* find_record(std::vector<InvoiceRecord>& list, std::string_view client_id, std::string_view month) {
  for (auto& r : list)
    if (r.clientId == client_id && r.month == month) return &r;
  return nullptr;
}

// Overwrites the figures and derives the status from the payment already on the record, which
// stays as it is. With 120 due, 120 paid gives "paid" and 119 gives "unpaid"; with nothing due the
// status is "unpaid" whatever was paid. This replaces a status set by hand, so callers skip locked
// records.
void apply_figures(InvoiceRecord& r, const InvoiceFigures& f, const std::string& now) {
  r.usedHours = f.used;
  r.hourlyRate = f.rate;
  r.billingModel = f.model;
  r.retainerFee = f.fee;
  r.includedHours = f.included;
  r.overageHours = f.overage;
  r.amountDue = f.amount_due;
  r.status = f.amount_due > 0 && r.amountPaid >= f.amount_due ? "paid" : "unpaid";
  r.updatedAt = now;
}

}  // namespace

// Advances the counter only in the given config; the caller must hold the settings lock from
// loading to saving. A counter of 0 counts as 1. A counter of 7 yields the prefix with "-007" and
// becomes 8, while 1000 simply prints four digits. At the type's maximum the counter stays there
// instead of wrapping to 0.
std::string assign_invoice_number(Config& config) {
  const std::uint32_t n = config.next_invoice_number == 0 ? 1 : config.next_invoice_number;
  std::string number = fmt::format("{}-{:03}", normalize_invoice_number_prefix(config.invoice_number_prefix), n);
  if (n != std::numeric_limits<std::uint32_t>::max())
    config.next_invoice_number = n + 1;
  else
    config.next_invoice_number = n;
  return number;
}

// Works on plain values and changes nothing, so it can run before it is known whether a record
// exists. A null client is billed by the hourly model. Example for the retainer with overage: fee
// 1000, rate 50, 12 hours used of 10 included and a tax of 20 give an overage of 2, a subtotal of
// 1100 and 1320 due.
InvoiceFigures invoice_figures(const Client* client, double used, double included, double tax_rate) {
  InvoiceFigures f;
  if (client != nullptr) {
    f.rate = client->hourlyRate;
    f.model = normalize_billing_model(client->billingModel);
    f.fee = positive_or_zero(client->retainerFee);
  } else {
    f.model = std::string(kHourly);
  }
  f.used = used;
  f.included = included;
  f.overage = positive_or_zero(used - included);
  double subtotal = 0;
  if (f.model == kRetainerPlusOverage) {
    subtotal = positive_or_zero(f.rate) * f.overage + f.fee;
  } else if (f.model == kRetainerFlat) {
    subtotal = f.fee;
  } else {
    // The hourly model bills every used hour and deducts no included ones: 12 hours at 50 make 600
    // even when 10 are included.
    subtotal = positive_or_zero(f.rate) * positive_or_zero(used);
  }
  const double tax = clamp_tax_rate(tax_rate);
  f.amount_due = (tax * subtotal) / 100 + subtotal;
  // A value that is not a number is not at or below epsilon, so it never makes a month empty.
  f.empty = f.used <= kMoneyEpsilon && f.fee <= kMoneyEpsilon && f.amount_due <= kMoneyEpsilon;
  // A record never holds a number that is not finite.
  f.used = finite_or_zero(f.used);
  f.rate = finite_or_zero(f.rate);
  f.fee = finite_or_zero(f.fee);
  f.included = finite_or_zero(f.included);
  f.overage = finite_or_zero(f.overage);
  f.amount_due = finite_or_zero(f.amount_due);
  return f;
}

// Matches the month's burn summaries against its records: each summary refreshes a record, adds
// one, or marks records for removal when there is nothing to bill. An error return leaves the
// invoices untouched, because the commit comes after the last step that can return one.
Result<std::vector<InvoiceRecord>> change::sync_monthly_invoices(StoreData& data, std::string_view reference) {
  const auto bounds = month_bounds(reference);
  if (!bounds) return make_error(std::string(kInvalidReference));
  // Records are keyed by the first day of their month, so any reference date within the same month
  // finds the same records.
  const std::string month = core::format_date(bounds->first);
  const std::string now = core::rfc3339_utc(core::now());
  const std::vector<BurnSummary> summaries = burn_summaries(data, reference);

  // The month's records, worked on as copies: nothing reaches the store until the numbers that
  // new records take are safely in the settings file.
  struct Slot {
    std::size_t index;  // in data.invoices; npos for a new record
    InvoiceRecord record;
    bool removed = false;
  };
  constexpr std::size_t kNew = static_cast<std::size_t>(-1);
  std::vector<Slot> slots;
  for (std::size_t i = 0; i < data.invoices.size(); ++i)
    if (data.invoices[i].month == month) slots.push_back(Slot{i, data.invoices[i]});

  // Numbers are taken and the counter saved under the settings lock, so that two writers of the
  // settings never hand out the same number or lose each other's changes.
  {
    ConfigLock settings_lock;
    Config config = Config::load();
    bool numbered = false;
    for (const BurnSummary& s : summaries) {
      // Stays null when no client has the summary's id; invoice_figures accepts that.
      const Client* client = nullptr;
      for (const auto& c : data.clients) {
        if (c.id == s.clientId) {
          client = &c;
          break;
        }
      }
      const InvoiceFigures f = invoice_figures(client, s.usedHours, s.includedHours, config.tax_rate);

      // An empty month drops the client's records unless they are locked or carry a payment; those
      // stay exactly as they are, name included. The continue also keeps such a month from
      // creating a record and using up a number.
      if (f.empty) {
        for (auto& slot : slots)
          if (!slot.removed && slot.record.clientId == s.clientId && !slot.record.locked &&
              !(slot.record.amountPaid > 0))
            slot.removed = true;
        continue;
      }
      // New slots are searched too, so a second summary for the same client would refresh the
      // record just made instead of taking another number.
      Slot* existing = nullptr;
      for (auto& slot : slots) {
        if (!slot.removed && slot.record.clientId == s.clientId) {
          existing = &slot;
          break;
        }
      }
      if (existing != nullptr) {
        existing->record.clientName = s.clientName;
        // A locked record keeps its figures and status; only the client name above follows the
        // summary.
        if (!existing->record.locked) apply_figures(existing->record, f, now);
        continue;
      }
      InvoiceRecord r;
      r.clientId = s.clientId;
      r.clientName = s.clientName;
      r.month = month;
      r.amountPaid = 0;
      apply_figures(r, f, now);
      r.status = "unpaid";
      r.invoiceNumber = assign_invoice_number(config);
      numbered = true;
      slots.push_back(Slot{kNew, std::move(r)});
    }
    // The settings are written only when a number was taken. If saving fails, the new records
    // vanish with the local slots and the advanced counter with the local config.
    if (numbered) {
      if (auto saved = Config::save(config); !saved) return make_error(saved.error());
    }
  }

  // Commit: refreshed records in place, removed ones out (the rest keep their order), new ones
  // at the end.
  bool any_removed = false;
  for (auto& slot : slots) {
    if (slot.index == kNew) continue;
    if (slot.removed) {
      any_removed = true;
      continue;
    }
    // The slot indexes are positions from before any change, so this write has to precede the
    // erasing and appending below.
    data.invoices[slot.index] = slot.record;
  }
  if (any_removed) {
    std::vector<bool> gone(data.invoices.size(), false);
    for (const auto& slot : slots)
      if (slot.index != kNew && slot.removed) gone[slot.index] = true;
    std::size_t i = 0;
    // The predicate ignores the record and steps through the flags by position; the counter is
    // captured by reference so that copies of the predicate share it. Flags of no, yes, no keep
    // the first and third records.
    std::erase_if(data.invoices, [&](const InvoiceRecord&) { return gone[i++]; });
  }
  std::vector<InvoiceRecord> reply;
  reply.reserve(slots.size());
  for (auto& slot : slots) {
    if (slot.removed) continue;
    // The store gets a copy first, because the next line moves the record into the reply.
    if (slot.index == kNew) data.invoices.push_back(slot.record);
    reply.push_back(std::move(slot.record));
  }
  return reply;
}

// An absent optional leaves its field alone. The status is stored as given and not checked against
// the amounts; a later sync works it out anew unless the record is locked.
Result<InvoiceRecord> change::set_invoice_status(StoreData& data, std::string_view client_id, std::string_view month,
                                                 std::string status, std::optional<double> amount_paid,
                                                 std::optional<bool> locked, std::optional<std::string> sent_at) {
  const std::string now = core::rfc3339_utc(core::now());
  InvoiceRecord* r = find_record(data.invoices, client_id, month);
  if (r == nullptr) return make_error(std::string(kInvoiceNotFound));
  r->status = std::move(status);
  if (locked) r->locked = *locked;
  // Three cases: absent keeps the sent mark, blank text clears it, and other text is stored
  // untrimmed.
  if (sent_at) {
    if (core::is_blank(*sent_at))
      r->sentAt.reset();
    else
      r->sentAt = std::move(*sent_at);
  }
  // Negative amounts and values that are not numbers become 0 in the inner call, infinity in the
  // outer one.
  if (amount_paid) r->amountPaid = finite_or_zero(positive_or_zero(*amount_paid));
  // Each call with "paid" stamps the time again, even on a record already paid; another status
  // clears it.
  if (r->status == "paid")
    r->paidAt = now;
  else
    r->paidAt.reset();
  r->updatedAt = now;
  return r->clone();
}

Result<InvoiceRecord> change::reassign_invoice_number(StoreData& data, std::string_view client_id,
                                                      std::string_view month) {
  InvoiceRecord* r = find_record(data.invoices, client_id, month);
  std::string number;
  {
    ConfigLock settings_lock;
    Config config = Config::load();
    number = assign_invoice_number(config);
    // Leaving before the save means a missing record uses up no number: the advanced counter
    // exists only in the local config.
    if (r == nullptr) return make_error(std::string(kInvoiceNotFound));
    // The record takes its number only once the advanced counter is saved.
    if (auto saved = Config::save(config); !saved) return make_error(saved.error());
  }
  r->invoiceNumber = std::move(number);
  r->updatedAt = core::rfc3339_utc(core::now());
  return r->clone();
}

Changed change::mark_invoice_exported(StoreData& data, std::string_view client_id, std::string_view month) {
  const std::string exported_at = core::rfc3339_utc(core::now());
  InvoiceRecord* r = find_record(data.invoices, client_id, month);
  if (r == nullptr) return Changed::No;
  // Stops at the maximum, since one more step would wrap the count to 0.
  if (r->exportCount != std::numeric_limits<std::uint32_t>::max()) ++r->exportCount;
  r->lastExportedAt = exported_at;
  r->updatedAt = core::rfc3339_utc(core::now());
  return Changed::Yes;
}

std::vector<std::string> invoice_months(const StoreData& data) {
  std::vector<std::string> months;
  months.reserve(data.invoices.size());
  for (const auto& r : data.invoices) months.push_back(r.month);
  std::sort(months.begin(), months.end());
  // unique drops only neighbouring duplicates, so it relies on the sort: b, a, b becomes a, b, b
  // and then a, b.
  months.erase(std::unique(months.begin(), months.end()), months.end());
  return months;
}

Result<std::vector<InvoiceRecord>> InvoiceOperations::sync_monthly_invoices(std::string_view reference) {
  return store_of(*this).apply([&](StoreData& data) { return change::sync_monthly_invoices(data, reference); });
}

// Works on the store's data directly instead of through apply. New records still take numbers, so
// the settings file can be written here too.
Result<std::vector<InvoiceRecord>> InvoiceOperations::sync_monthly_invoices_in_memory(std::string_view reference) {
  return change::sync_monthly_invoices(store_of(*this).data, reference);
}

Result<InvoiceRecord> InvoiceOperations::set_invoice_status(std::string_view client_id, std::string_view month,
                                                            std::string status, std::optional<double> amount_paid,
                                                            std::optional<bool> locked,
                                                            std::optional<std::string> sent_at) {
  return store_of(*this).apply([&](StoreData& data) {
    // Moves out of the captured status and sent_at, so the lambda is good for one run only.
    return change::set_invoice_status(data, client_id, month, std::move(status), amount_paid, locked,
                                      std::move(sent_at));
  });
}

Result<InvoiceRecord> InvoiceOperations::reassign_invoice_number(std::string_view client_id, std::string_view month) {
  return store_of(*this).apply(
      [&](StoreData& data) { return change::reassign_invoice_number(data, client_id, month); });
}

Status InvoiceOperations::mark_invoice_exported(std::string_view client_id, std::string_view month) {
  return store_of(*this).apply([&](StoreData& data) { return change::mark_invoice_exported(data, client_id, month); });
}

std::vector<std::string> InvoiceOperations::invoice_months() const {
  // Qualified because the plain name would find this member, which takes no argument.
  return retainer::invoice_months(store_of(*this).data);
}

}  // namespace vellamorth::retainer
