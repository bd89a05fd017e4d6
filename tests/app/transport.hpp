#pragma once
// A stand-in for the shell: builds invocations whose replies are collected, in the order in
// which they arrive, under a tag of the test's choosing.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/invocation.hpp"

namespace vellamorth::test {

class Transport {
 public:
  struct Received {
    std::string tag;
    app::Reply reply;
  };

  app::Invocation call(std::string name, std::variant<nlohmann::json, app::RawBytes> args = nlohmann::json::object(),
                       std::string tag = {}) {
    app::Invocation inv;
    if (tag.empty()) tag = name;
    inv.name = std::move(name);
    inv.args = std::move(args);
    inv.reply = [this, tag = std::move(tag)](app::Reply r) {
      std::lock_guard lk(m_);
      received_.push_back({tag, std::move(r)});
      cv_.notify_all();
    };
    return inv;
  }

  // Waits until `n` replies have arrived in all; false if they do not come (a hung runtime
  // fails the test instead of hanging it).
  bool wait_for(std::size_t n) {
    std::unique_lock lk(m_);
    return cv_.wait_for(lk, std::chrono::seconds(30), [&] { return received_.size() >= n; });
  }

  std::vector<Received> received() const {
    std::lock_guard lk(m_);
    return received_;
  }
  std::size_t count() const {
    std::lock_guard lk(m_);
    return received_.size();
  }
  std::optional<app::Reply> reply_for(const std::string& tag) const {
    std::lock_guard lk(m_);
    for (const auto& r : received_) {
      if (r.tag == tag) return r.reply;
    }
    return std::nullopt;
  }

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<Received> received_;
};

// Spins until `done()` holds, for a state that another thread reaches without telling anyone.
template <class F>
bool eventually(F done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace vellamorth::test
