#pragma once
// The command table and `dispatch_command`.
//
// Every command of the page is listed in the command index (command_index.hpp) with where it
// runs and how it uses the store lock; a name counts as a command only once its handler is
// registered, and the kind of handler must fit the index:
//
//   register_command(table, "get_config", [](AppContext&, const Invocation& inv) -> Reply {...});
//   register_command(table, "get_week_rows", [](AppContext&, const Invocation& inv) -> Next {
//     auto week = arg<std::string>(inv, "weekStart");
//     if (!week) return Next::error(week.error());
//     return Next::locked([week = *week](retainer::DataStore& ds) { return ...; });
//   });
//
// A main-thread handler (returning Reply) decodes its arguments, runs its operation and returns
// the reply. An async handler (returning Next) runs on a worker without the store lock: it
// decodes its arguments and either finishes (`Next::reply`, `Next::error`, `Next::result`),
// hands its reply over to work that answers later (`Next::later`), or returns the step to run
// under the store lock (`Next::locked`). That step owns what it needs (capture by value): it
// runs once the lock is granted, the lock is released as soon as it returns (or throws), and
// only then is its result encoded and sent. Handlers never call `Invocation::reply` themselves.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/app_context.hpp"
#include "app/args.hpp"
#include "app/command_index.hpp"
#include "app/error_texts.hpp"
#include "app/invocation.hpp"
#include "app/unique_function.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace vellamorth::app {

// ---------------------------------------------------------------------------------------------
// Replies

inline Reply reply_of(Reply r) { return r; }
inline Reply reply_of(const Status& s) { return s ? Reply::null() : Reply::error(s.error()); }
template <class T>
Reply reply_of(const Result<T>& r) {
  return r ? Reply::value(json::to_compact(r.value())) : Reply::error(r.error());
}
// The result of an operation that cannot fail.
template <class T>
Reply reply_of(const T& value) {
  return Reply::value(json::to_compact(value));
}

// ---------------------------------------------------------------------------------------------
// Async handlers

// Runs under the store lock; returns how to encode the reply once the lock is released.
using Encoder = UniqueFunction<Reply()>;
using StoreStep = UniqueFunction<Encoder(retainer::DataStore&)>;

// What an async handler decided after running without the lock.
class Next {
 public:
  static Next reply(Reply r) {
    Next n;
    n.reply_ = std::move(r);
    return n;
  }
  static Next error(std::string text) { return reply(Reply::error(std::move(text))); }
  template <class T>
  static Next result(const T& r) {
    return reply(reply_of(r));
  }

  // Take the store lock and run `f(DataStore&)`; its result (Reply, Status, Result<T>, a plain
  // value or nothing) becomes the reply after the lock is released.
  template <class F>
  static Next locked(F f) {
    Next n;
    n.step_ = [f = std::move(f)](retainer::DataStore& ds) mutable -> Encoder {
      if constexpr (std::is_void_v<std::invoke_result_t<F&, retainer::DataStore&>>) {
        f(ds);
        return [] { return Reply::null(); };
      } else {
        auto out = f(ds);
        return [out = std::move(out)]() { return reply_of(out); };
      }
    };
    return n;
  }

  // Answer later, from whichever thread has the answer: `start` receives the call's reply
  // function, which it (or the work it starts) calls exactly once; `start` itself must not throw.
  // For work that waits without holding a worker, such as a request on the program's main context.
  using Start = UniqueFunction<void(ReplyFn)>;
  static Next later(Start start) {
    Next n;
    n.later_ = std::move(start);
    return n;
  }

  bool takes_lock() const { return static_cast<bool>(step_); }
  bool replies_later() const { return static_cast<bool>(later_); }
  Start take_later() { return std::move(later_); }
  Reply take_reply() { return std::move(reply_); }
  StoreStep take_step() { return std::move(step_); }

 private:
  Next() = default;
  Reply reply_ = Reply::null();
  StoreStep step_;
  Start later_;
};

using MainHandler = std::function<Reply(AppContext&, const Invocation&)>;
using AsyncHandler = std::function<Next(AppContext&, const Invocation&)>;

// ---------------------------------------------------------------------------------------------
// The table

class CommandTable {
 public:
  struct Entry {
    const CommandInfo* info = nullptr;
    MainHandler main;
    AsyncHandler async;
    bool registered() const { return main || async; }
  };

  CommandTable();

  // The registered command of exactly this name (compared byte for byte), or nullptr.
  const Entry* find(std::string_view name) const;

 private:
  friend void register_command(CommandTable&, std::string_view, MainHandler);
  friend void register_command(CommandTable&, std::string_view, AsyncHandler);
  Entry& slot(std::string_view name, Runs runs);

  std::array<Entry, kCommandIndex.size()> entries_;
};

// Registration throws std::logic_error for a name that is not in the index, a second
// registration, no handler, or a main-thread handler for an async command (and the reverse).
void register_command(CommandTable& table, std::string_view name, MainHandler handler);
void register_command(CommandTable& table, std::string_view name, AsyncHandler handler);

// The program's table: the handler of every command of the index (main and vellamorth-invoke).
CommandTable make_command_table();

// ---------------------------------------------------------------------------------------------
// Dispatching

// The reply given when the runtime no longer accepts tasks because the program is ending.
inline constexpr std::string_view kShuttingDown = "the program is shutting down";

// Handles one invocation: a main-thread command runs and replies before this returns; an async
// command becomes one task and replies from it. Returns false for a name that matches no
// registered command; then `inv` is left as it was and not replied to (the caller answers
// `command_not_found`). Call on the thread that runs main-thread commands.
bool dispatch_command(const CommandTable& table, AppContext& ctx, Invocation&& inv);

// Handles one invocation and answers a name that matches no registered command with
// `command_not_found`: always exactly one reply.
void dispatch_or_not_found(const CommandTable& table, AppContext& ctx, Invocation&& inv);

}  // namespace vellamorth::app
