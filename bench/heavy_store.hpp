/*
 * Fills a store in memory with clients, weekly rows and monthly invoices, in amounts set by a
 * small shape struct. Clients are made first, since rows and invoices copy their ids, names and
 * terms. Random draws vary only the rows; the rest follows from counters and fixed values.
 */
#pragma once
// A heavy, deterministic store for benchmarks: ten years of weeks for forty clients with several
// projects each and notes, about 20,000 rows, with a monthly invoice record per client.
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "retainer/records.hpp"
#include "xorshift.hpp"

namespace vellamorth::bench {

// Callers that want a larger store raise the years alone: 40 years run from 2016 to 2055 and still
// cover the dates of the default ten.
struct HeavyStoreShape {
  int years = 10;
  int clients = 40;
  int first_year = 2016;
};

// Week keys are Mondays from the first Monday of `first_year`.
inline retainer::StoreData make_heavy_store(HeavyStoreShape shape = {}) {
  using namespace std::chrono;
  retainer::StoreData s;
  XorShift next;
  const char* models[] = {"hourly", "retainerFlat", "retainerPlusOverage"};
  for (int c = 0; c < shape.clients; ++c) {
    retainer::Client cl;
    cl.id = fmt::format("client-{}", 1450000000000ll + c);
    cl.name = fmt::format("Client {:02} Ltd", c);
    cl.projects = {"Platform", "Support", fmt::format("Project {}", c), "Audit"};
    cl.project = cl.projects[0];
    cl.invoiceTo = fmt::format("billing{}@example.com", c);
    cl.billingContact = fmt::format("Contact {}", c);
    cl.billingAddress = fmt::format("{} Main Street\nSuite {}\nSpringfield", c + 1, c * 3);
    cl.hourlyRate = 90 + c * 2.5;
    cl.billingModel = models[c % 3];
    cl.retainerFee = 1500 + c * 100;
    cl.retainerHours = 20 + c % 20;
    cl.rolloverHours = c % 4;
    cl.warningPercent = 80;
    cl.active = true;
    s.clients.push_back(std::move(cl));
  }
  // By default the first key is 2016-01-04 and the last 2025-12-29, as the end is excluded: 522
  // weeks, so 20,880 rows for 40 clients.
  sys_days day = sys_days{year{shape.first_year} / January / Monday[1]};
  const sys_days end = sys_days{year{shape.first_year + shape.years} / January / 1};
  for (; day < end; day += days{7}) {
    const year_month_day ymd{day};
    auto& rows = s.weeks[fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()),
                                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()))];
    for (int c = 0; c < shape.clients; ++c) {
      retainer::RowData r;
      r.clientId = s.clients[static_cast<std::size_t>(c)].id;
      r.clientName = s.clients[static_cast<std::size_t>(c)].name;
      // Each row takes seven draws in a fixed order: project, note, five days. One draw more or
      // less shifts all later values. The 4 must match the number of projects given to a client
      // above.
      r.project = s.clients[static_cast<std::size_t>(c)].projects[next() % 4];
      r.notes = fmt::format("Worked on item #{} and follow-ups", next() % 10000);
      for (int d = 0; d < 5; ++d) {
        auto v = next() % 8;
        // 0 leaves the day blank, 1 to 3 give "1.5" to "3.5", and 4 to 7 give "1h 30m", "2h 30m",
        // "0h 30m" and "1h 30m".
        r.days[static_cast<std::size_t>(d)] = v == 0  ? ""
                                              : v < 4 ? fmt::format("{}.5", v)
                                                      : fmt::format("{}h 30m", v % 3);
      }
      rows.push_back(std::move(r));
    }
  }
  for (int y = shape.first_year; y < shape.first_year + shape.years; ++y) {
    for (unsigned m = 1; m <= 12; ++m) {
      for (const auto& cl : s.clients) {
        retainer::InvoiceRecord inv;
        inv.clientId = cl.id;
        inv.clientName = cl.name;
        inv.month = fmt::format("{:04}-{:02}-01", y, m);
        inv.usedHours = 40.5;
        inv.hourlyRate = cl.hourlyRate;
        inv.billingModel = cl.billingModel;
        inv.retainerFee = cl.retainerFee;
        inv.includedHours = cl.retainerHours;
        inv.amountDue = 2750.25;
        inv.status = "paid";
        inv.amountPaid = 2750.25;
        inv.updatedAt = "2026-05-31T10:00:00.123+00:00";
        // Counted before the push, so numbering starts at INV-001; three digits are a minimum, and
        // the default shape ends at INV-4800.
        inv.invoiceNumber = fmt::format("INV-{:03}", s.invoices.size() + 1);
        s.invoices.push_back(std::move(inv));
      }
    }
  }
  return s;
}

}  // namespace vellamorth::bench
