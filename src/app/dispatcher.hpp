#pragma once
// The command table and `dispatch_command`.
//
// Every command of the page is listed in `kCommandIndex` with where it runs; a name counts as a
// command only once its operation is registered:
//
//   register_main(table, "get_config", [](AppContext&, const Invocation& inv) -> Reply {...});
//   register_async(table, "get_week_rows", LockShape::Whole,
//                  [](AppContext&, const Invocation& inv) -> Next {
//                    auto week = arg<std::string>(inv, "weekStart");
//                    if (!week) return Next::error(week.error());
//                    return Next::locked([week = *week](retainer::DataStore& ds) { return ...; });
//                  });
//
// A main-thread handler decodes its arguments, runs its operation and returns the reply. An async
// handler runs on a worker without the store lock: it decodes its arguments and either finishes
// (`Next::reply`, `Next::error`, `Next::result`) or returns the step to run under the store lock
// (`Next::locked`). That step owns what it needs (capture by value): it runs once the lock is
// granted, the lock is released as soon as it returns (or throws), and only then is its result
// encoded and sent. Handlers never call `Invocation::reply` themselves.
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
#include "app/invocation.hpp"
#include "app/unique_function.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace vellamorth::app {

// ---------------------------------------------------------------------------------------------
// Error texts

// "invalid args `{key}` for command `{command}`: {detail}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail);
// The detail of a required key that is not there.
std::string missing_key_detail(std::string_view command, std::string_view key);
// The detail of a call whose payload is raw bytes.
std::string bytes_payload_detail(std::string_view command, std::string_view key);
// The reply to a name that matches no command: "Command {} not found".
std::string command_not_found(std::string_view name);

// ---------------------------------------------------------------------------------------------
// Arguments

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

namespace detail {
// The value under `key`, or none when the key is absent or the payload is not a JSON object.
const nlohmann::json* find_arg(const Invocation& inv, std::string_view key);
}  // namespace detail

// One argument, read with the JSON value reader. A std::optional<T> is none when the key is
// absent or null; any other type is required. Errors carry the full argument error text.
template <class T>
Result<T> arg(const Invocation& inv, std::string_view key) {
  if (inv.has_bytes_payload()) return make_error(invalid_args(key, inv.name, bytes_payload_detail(inv.name, key)));
  const nlohmann::json* value = detail::find_arg(inv, key);
  if (value == nullptr) {
    if constexpr (is_optional<T>::value) {
      return T{};
    } else {
      return make_error(invalid_args(key, inv.name, missing_key_detail(inv.name, key)));
    }
  }
  Result<T> r = json::from_value<T>(*value);
  if (!r) return make_error(invalid_args(key, inv.name, r.error()));
  return r;
}

// Several arguments, decoded in the order given; the first that fails is the error and the ones
// after it are not looked at.
//   auto a = args<std::string, std::optional<std::string>>(inv, {"clientId", "month"});
template <class... A>
Result<std::tuple<A...>> args(const Invocation& inv, const std::array<std::string_view, sizeof...(A)>& keys) {
  std::optional<Error> failed;
  std::tuple<std::optional<A>...> parts;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          if (failed) return;
          using T = std::tuple_element_t<I, std::tuple<A...>>;
          Result<T> r = arg<T>(inv, keys[I]);
          if (r) {
            std::get<I>(parts).emplace(std::move(*r));
          } else {
            failed = make_error(r.error());
          }
        }(),
        ...);
  }(std::index_sequence_for<A...>{});
  if (failed) return std::move(*failed);
  return std::apply([](auto&&... p) { return std::tuple<A...>(std::move(*p)...); }, std::move(parts));
}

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

  bool takes_lock() const { return static_cast<bool>(step_); }
  Reply take_reply() { return std::move(reply_); }
  StoreStep take_step() { return std::move(step_); }

 private:
  Next() = default;
  Reply reply_ = Reply::null();
  StoreStep step_;
};

using MainHandler = std::function<Reply(AppContext&, const Invocation&)>;
using AsyncHandler = std::function<Next(AppContext&, const Invocation&)>;

// ---------------------------------------------------------------------------------------------
// The table

enum class Runs { MainThread, Async };

// How an async command uses the store lock: not at all, around its whole operation, or only
// around one inner step of its own body.
enum class LockShape { None, Whole, Inner };

struct CommandInfo {
  std::string_view name;
  Runs runs;
  LockShape lock;  // None for the main-thread commands, which never take it
};

// The page's commands. A name listed here matches nothing until its operation is registered.
extern const std::array<CommandInfo, 29> kCommandIndex;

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
  friend void register_main(CommandTable&, std::string_view, MainHandler);
  friend void register_async(CommandTable&, std::string_view, LockShape, AsyncHandler);
  Entry& slot(std::string_view name, Runs runs);

  std::array<Entry, kCommandIndex.size()> entries_;
};

// Registration throws std::logic_error for a name that is not in the index, a second
// registration, or a kind or lock shape that differs from the index.
void register_main(CommandTable& table, std::string_view name, MainHandler handler);
void register_async(CommandTable& table, std::string_view name, LockShape lock, AsyncHandler handler);

// The program's table with every command whose operation exists (main and vellamorth-invoke).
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

// `dispatch_command`, answering an unknown name with `command_not_found`.
void dispatch_or_not_found(const CommandTable& table, AppContext& ctx, Invocation&& inv);

}  // namespace vellamorth::app
