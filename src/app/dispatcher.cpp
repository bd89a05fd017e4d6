#include "app/dispatcher.hpp"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <stdexcept>

namespace vellamorth::app {

const nlohmann::json* find_arg(const nlohmann::json& payload, std::string_view key) {
  if (!payload.is_object()) return nullptr;
  auto it = payload.find(std::string(key));
  return it == payload.end() ? nullptr : &*it;
}

// ---------------------------------------------------------------------------------------------
// The table

CommandTable::CommandTable() {
  for (std::size_t i = 0; i < kCommandIndex.size(); ++i) entries_[i].info = &kCommandIndex[i];
}

const CommandTable::Entry* CommandTable::find(std::string_view name) const {
  for (const Entry& e : entries_) {
    if (e.info->name == name) return e.registered() ? &e : nullptr;
  }
  return nullptr;
}

CommandTable::Entry& CommandTable::slot(std::string_view name, Runs runs) {
  for (Entry& e : entries_) {
    if (e.info->name != name) continue;
    if (e.info->runs != runs) {
      throw std::logic_error(fmt::format("command {} is registered to run on the wrong thread", name));
    }
    if (e.registered()) throw std::logic_error(fmt::format("command {} is registered twice", name));
    return e;
  }
  throw std::logic_error(fmt::format("command {} is not a command of the page", name));
}

void register_command(CommandTable& table, std::string_view name, MainHandler handler) {
  if (!handler) throw std::logic_error(fmt::format("command {} is registered without a handler", name));
  table.slot(name, Runs::MainThread).main = std::move(handler);
}

void register_command(CommandTable& table, std::string_view name, AsyncHandler handler) {
  if (!handler) throw std::logic_error(fmt::format("command {} is registered without a handler", name));
  table.slot(name, Runs::Async).async = std::move(handler);
}

// ---------------------------------------------------------------------------------------------
// Dispatching

namespace {

std::string exception_text(std::exception_ptr e) {
  try {
    std::rethrow_exception(std::move(e));
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown error";
  }
}

// One async call inside its task: the handler without the lock, then, if it asks for it, its
// step under the lock, the release, and the encoding of the reply.
void run_async(AppContext& ctx, const AsyncHandler& handler, LockShape lock, Invocation inv) {
  ReplyFn reply = std::move(inv.reply);
  inv.reply = nullptr;

  std::optional<Next> next;
  try {
    next.emplace(handler(ctx, inv));
  } catch (...) {
    reply(Reply::error(exception_text(std::current_exception())));
    return;
  }
  if (next->replies_later()) {
    next->take_later()(std::move(reply));
    return;
  }
  if (!next->takes_lock()) {
    reply(next->take_reply());
    return;
  }
  if (lock == LockShape::None) {
    // A fault of the handler, not of the call: the command is declared to never take the lock.
    reply(Reply::error(fmt::format("command {} asked for the store lock it does not take", inv.name)));
    return;
  }
  ctx.store.lock(ctx.runtime, [step = next->take_step(), reply = std::move(reply)](StoreState::Guard guard) mutable {
    Encoder encode;
    try {
      encode = step(*guard);
    } catch (...) {
      guard.unlock();
      reply(Reply::error(exception_text(std::current_exception())));
      return;
    }
    guard.unlock();
    Reply r;
    try {
      r = encode();
    } catch (...) {
      r = Reply::error(exception_text(std::current_exception()));
    }
    reply(std::move(r));
  });
}

}  // namespace

namespace {

// Runs the call of a registered command; it replies exactly once, now or from its task.
void dispatch_entry(const CommandTable::Entry& entry, AppContext& ctx, Invocation&& inv) {
  if (entry.info->runs == Runs::MainThread) {
    ReplyFn reply = std::move(inv.reply);
    inv.reply = nullptr;
    Reply r;
    try {
      r = entry.main(ctx, inv);
    } catch (...) {
      r = Reply::error(exception_text(std::current_exception()));
    }
    reply(std::move(r));
    return;
  }

  // The task owns the call; should the runtime refuse it, the call is still ours to answer.
  auto call = std::make_shared<Invocation>(std::move(inv));
  AsyncHandler handler = entry.async;
  const LockShape lock = entry.info->lock;
  const bool spawned = ctx.runtime.spawn(
      [&ctx, call, handler = std::move(handler), lock] { run_async(ctx, handler, lock, std::move(*call)); });
  if (!spawned) call->reply(Reply::error(std::string(kShuttingDown)));
}

}  // namespace

bool dispatch_command(const CommandTable& table, AppContext& ctx, Invocation&& inv) {
  const CommandTable::Entry* entry = table.find(inv.name);
  if (entry == nullptr) return false;
  dispatch_entry(*entry, ctx, std::move(inv));
  return true;
}

void dispatch_or_not_found(const CommandTable& table, AppContext& ctx, Invocation&& inv) {
  // Decided before the call is handed on: once handed on, it belongs to the command.
  const CommandTable::Entry* entry = table.find(inv.name);
  if (entry == nullptr) {
    inv.reply(Reply::error(command_not_found(inv.name)));
    return;
  }
  dispatch_entry(*entry, ctx, std::move(inv));
}

}  // namespace vellamorth::app
