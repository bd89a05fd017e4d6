#pragma once
// Buffers kept from one use to the next, for the large texts that each save makes: their memory
// stays warm, and nothing is asked of the allocator, which would keep what each save frees in
// the arena of whichever thread made it.
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vellamorth::core {

class BufferPool {
 public:
  // Buffers of `size` bytes, at most `keep` of them kept.
  BufferPool(std::size_t size, std::size_t keep) : size_(size), keep_(keep) {}

  // A kept buffer, or a new one, `size` bytes long (what it holds is undefined).
  std::string take() {
    std::string b;
    {
      const std::lock_guard lk(m_);
      if (!kept_.empty()) {
        b = std::move(kept_.back());
        kept_.pop_back();
      }
    }
    b.resize(size_);
    return b;
  }

  // Kept while fewer than `keep` are, else freed; so is one that grew far past the size.
  void give(std::string b) {
    if (b.capacity() < size_ || b.capacity() >= 2 * size_) return;
    const std::lock_guard lk(m_);
    if (kept_.size() < keep_) kept_.push_back(std::move(b));
  }

  std::size_t size() const { return size_; }

 private:
  const std::size_t size_;
  const std::size_t keep_;
  std::mutex m_;
  std::vector<std::string> kept_;
};

}  // namespace vellamorth::core
