#include "app/commands_update.hpp"

#include <string>
#include <utility>

#include "app/changelog.hpp"
#include "app/update_check.hpp"
#include "core/text.hpp"
#include "retainer/config.hpp"

namespace vellamorth::app {

void register_update_commands(CommandTable& table) {
  register_command(table, "get_changelog",
                   [](AppContext&, const Invocation&) -> Reply { return reply_of(get_changelog()); });

  // Replies null for everything but a newer version with a download address; only a bad argument
  // is an error. The request waits on the main context, not on a worker.
  register_command(table, "check_for_update", [](AppContext&, const Invocation& inv) -> Next {
    auto current = arg<std::string>(inv, "currentVersion");
    if (!current) return Next::error(current.error());
    std::string url = core::trim(retainer::Config::load().update_source_url);
    if (url.empty()) return Next::reply(Reply::null());
    return Next::later([url = std::move(url), current = std::move(*current)](ReplyFn reply) mutable {
      check_for_update(std::move(url), std::move(current),
                       [reply = std::move(reply)](const std::optional<UpdateOffer>& offer) { reply(reply_of(offer)); });
    });
  });
}

}  // namespace vellamorth::app
