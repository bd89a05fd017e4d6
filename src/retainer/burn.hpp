#pragma once
// The burn figures of one active client for one calendar month (DataStore::burn_summaries).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "retainer/records.hpp"

namespace vellamorth::retainer {

inline constexpr std::string_view kPaceAhead = "ahead";
inline constexpr std::string_view kPaceBehind = "behind";
inline constexpr std::string_view kPaceOnTrack = "onTrack";
inline constexpr std::string_view kStatusOver = "over";
inline constexpr std::string_view kStatusAtRisk = "atRisk";
inline constexpr std::string_view kStatusHealthy = "healthy";

struct BurnSummary {
  std::string clientId;
  std::string clientName;
  std::string project;
  std::string periodStart;  // "%Y-%m-%d"
  std::string periodEnd;
  std::int64_t daysRemaining = 0;  // from the day of reference to periodEnd
  double includedHours = 0;        // retainerHours + rolloverHours
  double usedHours = 0;
  double remainingHours = 0;
  double overageHours = 0;
  double overageAmount = 0;
  double burnPercent = 0;
  double expectedBurnPercent = 0;
  double paceDeltaPercent = 0;
  std::string paceStatus;
  std::string status;

  bool operator==(const BurnSummary&) const = default;
};

// One summary per active client for the month of the reference date ("%Y-%m-%d"); empty when the
// text is not a date.
std::vector<BurnSummary> burn_summaries(const StoreData& data, std::string_view reference);

// The operation of DataStore on burn figures; it reads only.
class BurnOperations {
 public:
  std::vector<BurnSummary> burn_summaries(std::string_view reference) const;

 protected:
  BurnOperations() = default;
};

}  // namespace vellamorth::retainer

namespace vellamorth::json {

template <>
struct Record<retainer::BurnSummary> {
  using B = retainer::BurnSummary;
  static constexpr std::string_view name = "BurnSummary";
  static constexpr auto fields = std::make_tuple(
      field("clientId", &B::clientId), field("clientName", &B::clientName), field("project", &B::project),
      field("periodStart", &B::periodStart), field("periodEnd", &B::periodEnd),
      field("daysRemaining", &B::daysRemaining), field("includedHours", &B::includedHours),
      field("usedHours", &B::usedHours), field("remainingHours", &B::remainingHours),
      field("overageHours", &B::overageHours), field("overageAmount", &B::overageAmount),
      field("burnPercent", &B::burnPercent), field("expectedBurnPercent", &B::expectedBurnPercent),
      field("paceDeltaPercent", &B::paceDeltaPercent), field("paceStatus", &B::paceStatus),
      field("status", &B::status));
};

}  // namespace vellamorth::json
