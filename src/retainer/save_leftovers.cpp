#include "retainer/save_leftovers.hpp"

#include <algorithm>

#include "core/clock.hpp"
#include "core/fs.hpp"
#include "retainer/config.hpp"
#include "retainer/folders.hpp"

namespace vellamorth::retainer {

namespace {

namespace fs = std::filesystem;
using Duration = std::chrono::system_clock::duration;

// The leftovers of saves of `file`: beside it once `min_age` old, and, when it is a symbolic link,
// beside the file it leads to, where no lock of ours reaches.
void remove_leftovers_of(const fs::path& file, Duration min_age, core::TimePoint now) {
  (void)core::remove_temp_leftovers(file, min_age, now);
  auto real = core::final_target(file);
  if (real && *real != file) {
    (void)core::remove_temp_leftovers(*real, std::max<Duration>(min_age, kUnguardedLeftoverAge), now);
  }
}

}  // namespace

void remove_save_leftovers(const fs::path& data_folder) {
  const core::TimePoint now = core::now();
  remove_leftovers_of(data_folder / kDataFileName, Duration::zero(), now);
  if (auto dir = config_dir()) remove_leftovers_of(*dir / kConfigFileName, kUnguardedLeftoverAge, now);
}

}  // namespace vellamorth::retainer
