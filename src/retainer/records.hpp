#pragma once
// The records of the data file: clients, week rows, invoice records and the file's root.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace vellamorth::retainer {

// What a change of the store's data answers when it may find nothing to change: only a change
// that altered the data is saved.
enum class Changed : bool { No, Yes };

// One client of the consultant with the terms of its retainer.
struct Client {
  std::string id;
  std::string name;
  std::string project;
  std::vector<std::string> projects;
  std::string invoiceTo;
  std::string invoiceCc;
  std::string invoiceBcc;
  std::string billingContact;
  std::string billingAddress;
  std::string purchaseOrder;
  double hourlyRate = 0;
  std::string billingModel;
  double retainerFee = 0;
  double retainerHours = 0;
  double rolloverHours = 0;
  double warningPercent = 0;
  bool active = false;

  Client clone() const { return *this; }
  bool operator==(const Client&) const = default;
};

// The billing models as the rest of the program expects them.
inline constexpr std::string_view kHourly = "hourly";
inline constexpr std::string_view kRetainerFlat = "retainerFlat";
inline constexpr std::string_view kRetainerPlusOverage = "retainerPlusOverage";

// "retainerFlat"/"retainer_flat" and "retainerPlusOverage"/"retainer_plus_overage" (trimmed,
// case-sensitive) keep their model; anything else bills hourly.
std::string normalize_billing_model(std::string_view model);

// One line of a week: a client, a project, notes and the seven day cells as typed.
struct RowData {
  std::string clientId;
  std::string clientName;
  std::string project;
  std::string notes;
  std::array<std::string, 7> days;

  bool operator==(const RowData&) const = default;
};

// The invoice of one client for one month.
struct InvoiceRecord {
  std::string clientId;
  std::string clientName;
  std::string month;
  double usedHours = 0;
  double hourlyRate = 0;
  std::string billingModel;
  double retainerFee = 0;
  double includedHours = 0;
  double overageHours = 0;
  double amountDue = 0;
  double amountPaid = 0;
  std::string status;
  bool locked = false;
  std::optional<std::string> sentAt;
  std::optional<std::string> paidAt;
  std::string updatedAt;
  std::string invoiceNumber;
  std::uint32_t exportCount = 0;
  std::optional<std::string> lastExportedAt;

  InvoiceRecord clone() const { return *this; }
  bool operator==(const InvoiceRecord&) const = default;
};

// Week key (the date of the week's first day, normally "YYYY-MM-DD") to that week's rows. Keys are
// exact texts; the map keeps them sorted, so date keys also stand in date order.
using WeekMap = std::map<std::string, std::vector<RowData>>;

// The content of the data file and of a backup.
struct StoreData {
  std::vector<Client> clients;
  WeekMap weeks;
  std::vector<InvoiceRecord> invoices;

  bool operator==(const StoreData&) const = default;
};

}  // namespace vellamorth::retainer

namespace vellamorth::json {

template <>
struct Record<retainer::Client> {
  using C = retainer::Client;
  static constexpr std::string_view name = "Client";
  static constexpr auto fields = std::make_tuple(
      field("id", &C::id), field("name", &C::name), field("project", &C::project), field("projects", &C::projects),
      field("invoiceTo", &C::invoiceTo), field("invoiceCc", &C::invoiceCc), field("invoiceBcc", &C::invoiceBcc),
      field("billingContact", &C::billingContact), field("billingAddress", &C::billingAddress),
      field("purchaseOrder", &C::purchaseOrder), field("hourlyRate", &C::hourlyRate),
      field("billingModel", &C::billingModel), field("retainerFee", &C::retainerFee),
      field("retainerHours", &C::retainerHours), field("rolloverHours", &C::rolloverHours),
      field("warningPercent", &C::warningPercent), field("active", &C::active));
};

template <>
struct Record<retainer::RowData> {
  using R = retainer::RowData;
  static constexpr std::string_view name = "RowData";
  static constexpr auto fields =
      std::make_tuple(field("clientId", &R::clientId), field("clientName", &R::clientName),
                      field("project", &R::project), field("notes", &R::notes), field("days", &R::days));
};

template <>
struct Record<retainer::InvoiceRecord> {
  using I = retainer::InvoiceRecord;
  static constexpr std::string_view name = "InvoiceRecord";
  static constexpr auto fields = std::make_tuple(
      field("clientId", &I::clientId), field("clientName", &I::clientName), field("month", &I::month),
      field("usedHours", &I::usedHours), field("hourlyRate", &I::hourlyRate), field("billingModel", &I::billingModel),
      field("retainerFee", &I::retainerFee), field("includedHours", &I::includedHours),
      field("overageHours", &I::overageHours), field("amountDue", &I::amountDue), field("amountPaid", &I::amountPaid),
      field("status", &I::status), field("locked", &I::locked), field("sentAt", &I::sentAt),
      field("paidAt", &I::paidAt), field("updatedAt", &I::updatedAt), field("invoiceNumber", &I::invoiceNumber),
      field("exportCount", &I::exportCount), field("lastExportedAt", &I::lastExportedAt));
};

template <>
struct Record<retainer::StoreData> {
  using S = retainer::StoreData;
  static constexpr std::string_view name = "StoreData";
  static constexpr auto fields =
      std::make_tuple(field("clients", &S::clients), field("weeks", &S::weeks), field("invoices", &S::invoices));
};

}  // namespace vellamorth::json
