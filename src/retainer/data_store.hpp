#pragma once
// The data file and the in-memory store that mirrors it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "retainer/backup.hpp"
#include "retainer/burn.hpp"
#include "retainer/clients.hpp"
#include "retainer/folders.hpp"
#include "retainer/invoices.hpp"
#include "retainer/migration.hpp"
#include "retainer/records.hpp"
#include "retainer/weeks.hpp"

namespace vellamorth::retainer {

// The indented text of a store, exactly as the data file and backups hold it.
std::string write_store_data(const StoreData& data);
// A data file's or backup's text read back (the one reader of both); errors carry
// " at line L column C". Large texts are read by the quick reader, with the text reader as the
// judge of everything the quick one does not take.
Result<StoreData> read_store_data(std::string_view text);

// Why a data file or a backup could not be used: it cannot be read as UTF-8 text (the text says
// why), or its text is not a StoreData (the reader's message).
enum class DataFileFault { Unreadable, Invalid };
struct DataFileError {
  DataFileFault fault;
  std::string text;
};
inline constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// The content of a data file or a backup: the whole file (a regular file, valid UTF-8) read as
// read_store_data reads a text (the quick reader, the text reader judging what it does not take),
// without copying the file's text. The data file's load and a backup's restore both read here.
std::variant<StoreData, DataFileError> read_data_file(const std::filesystem::path& file);

// The data store: the file's path, its data, and the operations of every area, each declared in
// its area's header (weeks.hpp, clients.hpp, burn.hpp, invoices.hpp, backup.hpp, migration.hpp).
// Every operation that changes the store is a change of `data` (a function of StoreData in
// namespace `change`) applied by `apply`, which saves; or, where a failed save must leave the
// store as it was, an exchange of a prepared value applied by `exchange_and_save`. So what a
// failed save leaves behind is decided in one place. The documents (documents/documents.hpp) are
// a library above the store: their operations are functions that take the store, which knows
// nothing of them.
struct DataStore : WeekOperations,
                   ClientOperations,
                   BurnOperations,
                   InvoiceOperations,
                   BackupOperations,
                   MigrationOperations {
  std::filesystem::path path;
  StoreData data;

  // Reads the data file; never fails and never writes. A file that is there but cannot be used
  // gives the empty store and is set aside (renamed, not deleted) by the first save, so that
  // nothing the user had is overwritten.
  static DataStore load();
  // The same from the data folder given (data_dir()'s answer looked up earlier): the folder is
  // created, the file in it read.
  static DataStore load_in(const std::filesystem::path& dir);
  // The same from a given path (tests, tools).
  static DataStore load_from(std::filesystem::path file);

  // Writes the whole store through a temporary file and a rename. The store in memory is kept as
  // it is whether or not the write succeeds.
  Status save() const;

  // Runs `change` on the data and saves. A change that fails (returns a failed Status or Result)
  // has changed nothing and nothing is saved; one that answers Changed::No is not saved either.
  // Otherwise the save's failure is the result, and the data keeps the change, to be written by
  // the next save that succeeds. The result: Status for a change that returns nothing, a Status
  // or Changed; Result<T> for one that returns T or Result<T>.
  template <class F>
  auto apply(F&& change);

  // Runs `exchange` on the data, which swaps a value prepared beforehand into it (a restored
  // backup, migrated weeks), and saves. When the save fails, `exchange` runs once more and swaps
  // the old value back: the store is as it was, and the save's failure is the result.
  template <class F>
  Status exchange_and_save(F&& exchange);

  // True while an unusable data file waits to be set aside by the next save.
  bool has_unreadable_file() const { return unreadable_; }

 private:
  mutable bool unreadable_ = false;
};

namespace detail {
template <class T>
inline constexpr bool is_result_v = false;
template <class T>
inline constexpr bool is_result_v<Result<T>> = true;
}  // namespace detail

template <class F>
auto DataStore::apply(F&& change) {
  using R = std::invoke_result_t<F&, StoreData&>;
  if constexpr (std::is_void_v<R>) {
    change(data);
    return save();
  } else if constexpr (std::is_same_v<R, Changed>) {
    if (change(data) == Changed::No) return Status{};
    return save();
  } else if constexpr (detail::is_result_v<R>) {
    R out = change(data);
    if (!out) return out;
    if (Status saved = save(); !saved) return R(make_error(saved.error()));
    return out;
  } else {
    R out = change(data);
    if (Status saved = save(); !saved) return Result<R>(make_error(saved.error()));
    return Result<R>(std::move(out));
  }
}

template <class F>
Status DataStore::exchange_and_save(F&& exchange) {
  exchange(data);
  Status saved = save();
  if (!saved) exchange(data);
  return saved;
}

// The store that an area's operations belong to.
template <class Area>
DataStore& store_of(Area& area) {
  return static_cast<DataStore&>(area);
}
template <class Area>
const DataStore& store_of(const Area& area) {
  return static_cast<const DataStore&>(area);
}

}  // namespace vellamorth::retainer
