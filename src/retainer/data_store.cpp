#include "retainer/data_store.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "core/clock.hpp"
#include "core/fs.hpp"
#include "core/json_fast.hpp"
#include "core/utf8.hpp"

namespace vellamorth::retainer {

namespace fs = std::filesystem;

namespace {

// The threads that write runs of a large store's text beside the one that saves; beyond them, the
// file's own writing is what a save waits for.
const unsigned kSaveHelpers = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;

}  // namespace

std::string write_store_data(const StoreData& data) { return json::to_pretty(data); }

Result<StoreData> read_store_data(std::string_view text) {
  // The quick reader first; the text reader only for what it does not take, so that every error
  // text and position is the text reader's.
  if (auto data = json::from_text_fast<StoreData>(text)) return std::move(*data);
  return json::from_text<StoreData>(text);
}

std::variant<StoreData, DataFileError> read_data_file(const fs::path& file) {
  auto file_text = core::read_file_padded(file, json::kFastPadding);
  if (!file_text) return DataFileError{DataFileFault::Unreadable, file_text.error()};
  // The quick reader checks the whole text's UTF-8 as it scans it; only a text it does not take
  // is checked on its own and read by the text reader, whose errors are the ones reported. What it
  // reads in pieces it gives back as it goes, so that the text and the records are not held in
  // full at once; a text it does not take is then read from the file again.
  std::atomic<bool> given_back{false};
  const auto done_with = [&text = *file_text, &given_back](std::string_view part) {
    given_back = true;
    text.give_back(part);
  };
  if (auto fast = json::from_text_fast<StoreData>(file_text->text(), file_text->capacity(), {}, done_with))
    return std::move(*fast);
  if (given_back) {
    file_text = core::read_file_padded(file, json::kFastPadding);
    if (!file_text) return DataFileError{DataFileFault::Unreadable, file_text.error()};
  }
  const std::string_view text = file_text->text();
  if (!core::is_valid_utf8(text)) return DataFileError{DataFileFault::Unreadable, std::string(kNotUtf8)};
  auto data = json::from_text<StoreData>(text);
  if (!data) return DataFileError{DataFileFault::Invalid, data.error()};
  return std::move(*data);
}

DataStore DataStore::load() { return load_in(data_dir()); }

DataStore DataStore::load_in(const fs::path& dir) {
  (void)core::create_dirs(dir);  // a folder that cannot be created shows at the first save
  return load_from(dir / kDataFileName);
}

DataStore DataStore::load_from(fs::path file) {
  DataStore store;
  store.path = std::move(file);
  struct stat st {};
  if (::stat(store.path.c_str(), &st) != 0) {
    // No file yet (or a link to a file not made yet): the empty store. A name that is there but
    // cannot be followed (a loop of links, say) is an unusable data file like any other.
    store.unreadable_ = errno != ENOENT && ::lstat(store.path.c_str(), &st) == 0;
    return store;
  }
  auto read = read_data_file(store.path);
  if (auto* data = std::get_if<StoreData>(&read)) {
    store.data = std::move(*data);
  } else {
    store.unreadable_ = true;
  }
  return store;
}

Status DataStore::save() const {
  if (path.has_parent_path()) {
    if (auto s = core::create_dirs(path.parent_path()); !s) return s;
  }
  if (unreadable_) {
    // Keep the file the store could not read under a name of its own before writing over it.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      auto moved = core::set_aside(path, "unreadable", core::now());
      if (!moved) return make_error(moved.error());
    }
    unreadable_ = false;
  }
  // The text goes to the temporary file piece by piece as it is written, so that the disk is busy
  // while the rest is still being produced; each piece is made in the sink's own buffer. The long
  // lists and maps are written in runs on a few threads at once, which keeps the disk busy from
  // the start to the end of a large store.
  return core::write_file_atomic_streamed(path, [this](const core::ByteSink& sink) {
    Status written;
    std::string& buffer = sink.buffer();
    json::Writer w(
        buffer, json::Writer::Style::Pretty,
        [&](std::string_view piece) {
          if (written) written = sink(piece);
        },
        buffer.size());
    w.write_runs_on(kSaveHelpers);
    json::write(w, data);
    w.finish();
    return written;
  });
}

}  // namespace vellamorth::retainer
