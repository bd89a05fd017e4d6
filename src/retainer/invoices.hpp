#pragma once
// Invoice numbering and the money rules of the monthly invoices.
#include <string>

#include "retainer/config.hpp"
#include "retainer/records.hpp"

namespace vellamorth::retainer {

// The next invoice number of the settings ("{prefix}-{n:03}", a counter of 0 counting as 1), and
// the counter moved on by one (it stays at 4294967295). Writes nothing: the caller saves.
std::string assign_invoice_number(Config& config);

// An amount at or below this counts as zero.
inline constexpr double kMoneyEpsilon = 2.220446049250313e-16;

struct InvoiceFigures {
  double used = 0;
  double rate = 0;  // the client's rate as stored
  std::string model;
  double fee = 0;
  double included = 0;
  double overage = 0;
  double amount_due = 0;
};

// The figures of one month's invoice from the client's terms and the month's hours, with the tax
// rate in percent (clamped to 0..100). Nothing that is not finite comes out: such a result is 0.
InvoiceFigures invoice_figures(const Client* client, double used, double included, double tax_rate);

}  // namespace vellamorth::retainer
