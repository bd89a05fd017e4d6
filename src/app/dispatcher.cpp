#include "app/dispatcher.hpp"

#include <exception>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>

namespace vellamorth::app {

const std::array<CommandInfo, 29> kCommandIndex = {{
    {"get_config", Runs::MainThread, LockShape::None},
    {"save_ui_prefs", Runs::MainThread, LockShape::None},
    {"set_onboarding_completed", Runs::MainThread, LockShape::None},
    {"get_changelog", Runs::MainThread, LockShape::None},
    {"check_install_prompt", Runs::MainThread, LockShape::None},
    {"install_app", Runs::MainThread, LockShape::None},
    {"skip_install_prompt", Runs::MainThread, LockShape::None},
    {"dock_pin_available", Runs::MainThread, LockShape::None},
    {"pin_to_dock", Runs::MainThread, LockShape::None},
    {"validate_branding_image", Runs::MainThread, LockShape::None},
    {"get_clients", Runs::Async, LockShape::Whole},
    {"save_client", Runs::Async, LockShape::Whole},
    {"delete_client", Runs::Async, LockShape::Whole},
    {"get_week_rows", Runs::Async, LockShape::Whole},
    {"save_week_rows", Runs::Async, LockShape::Whole},
    {"copy_last_week", Runs::Async, LockShape::Whole},
    {"get_burn_summaries", Runs::Async, LockShape::Whole},
    {"get_monthly_invoices", Runs::Async, LockShape::Whole},
    {"get_invoice_months", Runs::Async, LockShape::Whole},
    {"update_invoice_status", Runs::Async, LockShape::Whole},
    {"reassign_invoice_number", Runs::Async, LockShape::Whole},
    {"export_period_csv", Runs::Async, LockShape::Whole},
    {"export_invoice_html", Runs::Async, LockShape::Whole},
    {"export_invoice_pdf", Runs::Async, LockShape::Whole},
    {"open_export_file", Runs::Async, LockShape::None},
    {"export_data_backup", Runs::Async, LockShape::Whole},
    {"restore_data_backup", Runs::Async, LockShape::Whole},
    {"check_for_update", Runs::Async, LockShape::None},
    {"save_config", Runs::Async, LockShape::Inner},
}};

std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail);
}

std::string missing_key_detail(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string bytes_payload_detail(std::string_view command, std::string_view key) {
  return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command, key);
}

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

namespace detail {
const nlohmann::json* find_arg(const Invocation& inv, std::string_view key) {
  const auto* payload = std::get_if<nlohmann::json>(&inv.args);
  if (payload == nullptr || !payload->is_object()) return nullptr;
  auto it = payload->find(std::string(key));
  return it == payload->end() ? nullptr : &*it;
}
}  // namespace detail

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

void register_main(CommandTable& table, std::string_view name, MainHandler handler) {
  if (!handler) throw std::logic_error(fmt::format("command {} is registered without a handler", name));
  table.slot(name, Runs::MainThread).main = std::move(handler);
}

void register_async(CommandTable& table, std::string_view name, LockShape lock, AsyncHandler handler) {
  if (!handler) throw std::logic_error(fmt::format("command {} is registered without a handler", name));
  CommandTable::Entry& e = table.slot(name, Runs::Async);
  if (e.info->lock != lock) {
    throw std::logic_error(fmt::format("command {} is registered with the wrong use of the store lock", name));
  }
  e.async = std::move(handler);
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

bool dispatch_command(const CommandTable& table, AppContext& ctx, Invocation&& inv) {
  const CommandTable::Entry* entry = table.find(inv.name);
  if (entry == nullptr) return false;

  if (entry->info->runs == Runs::MainThread) {
    ReplyFn reply = std::move(inv.reply);
    inv.reply = nullptr;
    Reply r;
    try {
      r = entry->main(ctx, inv);
    } catch (...) {
      r = Reply::error(exception_text(std::current_exception()));
    }
    reply(std::move(r));
    return true;
  }

  // The task owns the call; should the runtime refuse it, the call is still ours to answer.
  auto call = std::make_shared<Invocation>(std::move(inv));
  AsyncHandler handler = entry->async;
  const LockShape lock = entry->info->lock;
  const bool spawned = ctx.runtime.spawn([&ctx, call, handler = std::move(handler), lock] {
    run_async(ctx, handler, lock, std::move(*call));
  });
  if (!spawned) call->reply(Reply::error(std::string(kShuttingDown)));
  return true;
}

void dispatch_or_not_found(const CommandTable& table, AppContext& ctx, Invocation&& inv) {
  if (dispatch_command(table, ctx, std::move(inv))) return;
  inv.reply(Reply::error(command_not_found(inv.name)));
}

}  // namespace vellamorth::app
