/*
 * Names export files and turns the stored week rows of one month into CSV text. period_csv first
 * maps client ids to rates, then walks weeks, rows and day cells, builds one finished text line
 * per day with hours, sorts the lines by date and joins them under the header. The results are
 * returned as strings; writing them to disk is left to the caller.
 */
#include "retainer/documents/export_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/dates.hpp"
#include "retainer/documents/money.hpp"
#include "retainer/hours.hpp"
#include "retainer/records.hpp"

namespace vellamorth::retainer {

namespace {

constexpr std::string_view kCsvHeader = "Date,Client,Project,Notes,Hours,Hourly Rate,Amount\n";

void append_csv_field(std::string& out, std::string_view text) {
  // Quoting is decided once for the whole field: 5" pipe becomes "5"" pipe", while plain text is
  // copied as it is.
  if (text.find_first_of(",\"\n\r") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string csv_escape(std::string_view text) {
  std::string out;
  append_csv_field(out, text);
  return out;
}

std::string invoice_file_name(const InvoiceExportView& view, std::string_view ending) {
  return fmt::format("vellamorth-invoice-{}{}", safe_filename(view.invoice_number), ending);
}

std::string period_csv_file_name(const MonthBounds& month) {
  return fmt::format("vellamorth-{}-{}.csv", core::format_date(month.first), core::format_date(month.last));
}

std::string period_csv(const StoreData& data, const MonthBounds& bounds) {
  // The rate of each client id: that of the first client of the id, as stored.
  std::unordered_map<std::string_view, double> rates;
  rates.reserve(data.clients.size());
  for (const auto& c : data.clients) rates.emplace(c.id, c.hourlyRate);

  struct Line {
    core::Date date;
    std::string text;
  };
  std::vector<Line> lines;
  for (const auto& [key, rows] : data.weeks) {
    auto start = core::parse_date(key);
    // A week covers its start day and the six after it. For March 2024, a week from 26 February
    // reaches 3 March and is kept; one from 23 February ends on the 29th and is skipped.
    if (!start || *start > bounds.last || *start + std::chrono::days{6} < bounds.first) continue;
    for (const auto& row : rows) {
      auto found = rates.find(row.clientId);
      // A row whose client id is not stored still gets its line, with rate and amount 0.00.
      const double rate = found == rates.end() ? 0 : found->second;
      for (std::size_t i = 0; i < row.days.size(); ++i) {
        auto day = core::add_days(*start, static_cast<std::int64_t>(i));
        if (!day || *day < bounds.first || *day > bounds.last) continue;
        const double hours = parse_hours(row.days[i]);
        if (hours <= 0) continue;
        std::string text;
        core::append_date(text, *day);
        text += ',';
        append_csv_field(text, row.clientName);
        text += ',';
        append_csv_field(text, row.project);
        text += ',';
        append_csv_field(text, row.notes);
        text += ',';
        append_fixed(text, hours, 2);
        text += ',';
        append_fixed(text, rate, 2);
        text += ',';
        // The product uses the unrounded hours: 0.333 hours at a rate of 100 print as 0.33 and
        // 33.30.
        append_fixed(text, rate * hours, 2);
        text += '\n';
        lines.push_back(Line{*day, std::move(text)});
      }
    }
  }
  // Stable, so lines of one date keep the order in which the weeks and rows gave them.
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.date < b.date; });
  std::size_t size = kCsvHeader.size();
  for (const auto& l : lines) size += l.text.size();
  std::string out;
  out.reserve(size);
  out += kCsvHeader;
  for (const auto& l : lines) out += l.text;
  return out;
}

}  // namespace vellamorth::retainer
