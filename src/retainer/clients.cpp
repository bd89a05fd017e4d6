// Saving and deleting clients.
#include "retainer/clients.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "core/clock.hpp"
#include "core/text.hpp"
#include "retainer/data_store.hpp"
#include "retainer/hours.hpp"

namespace vellamorth::retainer {
namespace {

// Amounts and hours at or below the machine epsilon count as zero.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// Compares ids exactly, case included.
bool id_taken(const std::vector<Client>& clients, std::string_view id) {
  return std::any_of(clients.begin(), clients.end(), [&](const Client& c) { return c.id == id; });
}

// "client-" and the milliseconds since 1970 (0 for a clock before 1970). When another client
// already has that id (two clients created within one millisecond, a clock set back), the next
// free millisecond is taken, so a new client never replaces an existing one.
std::string new_client_id(const std::vector<Client>& clients) {
  const auto since_epoch = core::now().time_since_epoch();
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(since_epoch).count();
  std::uint64_t n = ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
  // Ends because the list is finite: with client-1700000000000 and client-1700000000001 taken, a
  // clock at 1700000000000 gives client-1700000000002.
  for (;; ++n) {
    std::string id = fmt::format("client-{}", n);
    if (!id_taken(clients, id)) return id;
  }
}

// Not-a-number fails the comparison too and becomes 0, so neither it nor a negative gets into the
// stored rates, fees and hours.
double at_least_zero(double v) { return v > 0 ? v : 0; }

// Trimmed, blank entries dropped, and of entries equal when lower-cased only the first.
std::vector<std::string> clean_projects(const std::vector<std::string>& projects) {
  // " Alpha ", "", "ALPHA", "Beta" gives "Alpha", "Beta": the first spelling and the order of
  // entry are kept, while the set holds the lower-cased forms.
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& p : projects) {
    std::string t = core::trim(p);
    if (t.empty()) continue;
    if (!seen.insert(core::to_lower(t)).second) continue;
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace

// Works on its own copy and touches data only after the last refusal, so an error leaves the
// client list as it was.
Result<Client> change::save_client(StoreData& data, Client client) {
  if (core::is_blank(client.id)) client.id = new_client_id(data.clients);
  client.name = core::trim(client.name);
  client.project = core::trim(client.project);
  client.projects = clean_projects(client.projects);
  // Needs the cleaned list: taken earlier, a blank first entry could become the project.
  if (client.project.empty() && !client.projects.empty()) client.project = client.projects.front();
  for (std::string* text : {&client.invoiceTo, &client.invoiceCc, &client.invoiceBcc, &client.billingContact,
                            &client.billingAddress, &client.purchaseOrder}) {
    *text = core::trim(*text);
  }
  client.billingModel = normalize_billing_model(client.billingModel);
  client.hourlyRate = at_least_zero(client.hourlyRate);
  client.retainerFee = at_least_zero(client.retainerFee);
  client.retainerHours = at_least_zero(client.retainerHours);
  client.rolloverHours = at_least_zero(client.rolloverHours);
  // Must follow at_least_zero: a fee that is not a number would pass this test, since its
  // comparison is false.
  if (client.billingModel != kHourly && client.retainerFee <= kEpsilon) {
    return make_error("Monthly retainer fee is required for retainer billing models");
  }
  // burn_summaries reports a client as at risk once burnPercent reaches this value, so a 0 would
  // flag one with no hours used.
  if (!(client.warningPercent > 0)) client.warningPercent = 80;

  const auto it =
      std::find_if(data.clients.begin(), data.clients.end(), [&](const Client& c) { return c.id == client.id; });
  if (it != data.clients.end()) {
    *it = client.clone();
  } else {
    data.clients.push_back(client.clone());
  }
  return client;
}

Status change::delete_client(StoreData& data, std::string_view client_id) {
  std::string_view name = client_id;
  for (const Client& c : data.clients) {
    if (c.id == client_id) {
      name = c.name;
      break;
    }
  }

  std::size_t rows = 0;
  std::size_t weeks = 0;
  double hours = 0;
  for (const auto& [key, list] : data.weeks) {
    // Several rows in one week count as one week.
    bool in_week = false;
    for (const RowData& r : list) {
      if (r.clientId != client_id) continue;
      ++rows;
      in_week = true;
      for (const std::string& cell : r.days) {
        // A cell that is no plain decimal adds no hours, yet its row is already counted: a row
        // without any hours still blocks the deletion.
        if (const auto v = parse_plain_decimal(cell)) hours += *v;
      }
    }
    if (in_week) ++weeks;
  }
  if (rows > 0) {
    // Three rows in two weeks with 7.5 hours read "3 archived row(s) across 2 week(s) and 7.5
    // recorded hours"; without hours the last part is left out.
    const std::string suffix = hours > kEpsilon ? fmt::format(" and {:.1f} recorded hours", hours) : std::string();
    return make_error(
        fmt::format("Cannot delete {}: it has {} archived row(s) across {} week(s){}. Deactivate instead.", name, rows,
                    weeks, suffix));
  }

  // An id that no client has removes nothing and still succeeds.
  std::erase_if(data.clients, [&](const Client& c) { return c.id == client_id; });
  return {};
}

// Returns a copy, so editing it leaves the store as it is.
std::vector<Client> ClientOperations::get_clients() const { return store_of(*this).data.clients; }

Result<Client> ClientOperations::save_client(Client client) {
  // The client is moved into the change, so this lambda is good for one call.
  return store_of(*this).apply([&](StoreData& data) { return change::save_client(data, std::move(client)); });
}

Status ClientOperations::delete_client(std::string_view client_id) {
  return store_of(*this).apply([&](StoreData& data) { return change::delete_client(data, client_id); });
}

}  // namespace vellamorth::retainer
