#pragma once
// The data file and the in-memory store that mirrors it.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "retainer/records.hpp"

namespace vellamorth::retainer {

inline constexpr std::string_view kAppFolder = "vellamorth";
inline constexpr std::string_view kDataFileName = "vellamorth_data.json";

// "vellamorth" in the user's local data directory, or in the working directory when there is none.
std::filesystem::path data_dir();

// The indented text of a store, exactly as the data file and backups hold it.
std::string write_store_data(const StoreData& data);
// A data file's or backup's text read back; errors carry " at line L column C".
Result<StoreData> read_store_data(std::string_view text);

struct DataStore {
  std::filesystem::path path;
  StoreData data;

  // Reads the data file; never fails and never writes. A file that is there but cannot be used
  // gives the empty store and is set aside (renamed, not deleted) by the first save, so that
  // nothing the user had is overwritten.
  static DataStore load();
  // The same from a given path (tests, tools).
  static DataStore load_from(std::filesystem::path file);

  // Writes the whole store through a temporary file and a rename. The store in memory is kept as
  // it is whether or not the write succeeds.
  Status save() const;

  // True while an unusable data file waits to be set aside by the next save.
  bool has_unreadable_file() const { return unreadable_; }

 private:
  mutable bool unreadable_ = false;
  mutable std::size_t last_size_ = 0;  // length of the last text written, to size the next one
};

}  // namespace vellamorth::retainer
