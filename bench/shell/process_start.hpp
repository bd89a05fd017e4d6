#pragma once
// When this process started, for the benchmarks that time the real window from the start.
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace vellamorth::bench {

// The process's start as a CLOCK_REALTIME time in milliseconds, from /proc (10 ms steps).
inline double process_start_epoch_ms() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;  // field 22: start time in clock ticks after boot
  const double start_s = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
  timespec boot{}, real{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  clock_gettime(CLOCK_REALTIME, &real);
  const double now_boot_s = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9;
  const double now_real_ms = static_cast<double>(real.tv_sec) * 1e3 + static_cast<double>(real.tv_nsec) / 1e6;
  return now_real_ms - (now_boot_s - start_s) * 1e3;
}

}  // namespace vellamorth::bench
