#pragma once
// A lock held on the data folder for the life of a process that works on it (the window, the
// command-line tool), so that two of them never run against the same data file, even where the
// session-bus hand-over cannot work. It is an advisory lock of the folder itself (flock), so it
// ends with the process however that ends.
#include <filesystem>

namespace vellamorth::core {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock on `folder` (created when missing) without waiting. False when another
  // instance holds it. A folder that cannot be opened at all is not a reason to refuse a start:
  // the lock is then simply not held.
  bool try_acquire(const std::filesystem::path& folder);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace vellamorth::core
