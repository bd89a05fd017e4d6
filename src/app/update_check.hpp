#pragma once
// The update check: one HTTP GET of the update manifest, read for "version" and for the download
// "url" under "platforms" / "linux-x86_64", compared with the running version.
//
// The request runs on the program's main context (GLib's default context, which the window's
// event loop runs, or a MainContextThread where there is no window), so waiting for the server
// holds no thread. It has limits of its own (UpdateLimits): past any of them the check simply
// finds nothing, and no server can keep it open for longer.
#include <array>
#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/unique_function.hpp"

namespace vellamorth::app {

// Major, minor and patch; compared in that order.
struct VersionTriple {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;

  auto operator<=>(const VersionTriple&) const = default;
};

// The first three "."-separated pieces of `text` as unsigned 32-bit numbers (an optional "+",
// then decimal digits only). A piece that does not read that way, or is missing, counts 0; the
// text is not trimmed. Never fails.
VersionTriple parse_version(std::string_view text);

// The newer version and its download address, each exactly as the manifest holds it.
using UpdateOffer = std::array<std::string, 2>;

// The offer in a manifest's text: none unless the text is a JSON object whose "version" is a
// string newer than `current_version` and whose "platforms" / "linux-x86_64" / "url" is a
// non-empty string (members of other types on that way count as missing; others are ignored).
std::optional<UpdateOffer> read_manifest(std::string_view body, std::string_view current_version);

struct UpdateLimits {
  std::chrono::seconds io_timeout{15};          // to connect, and between two reads
  std::chrono::milliseconds total{30'000};      // the whole request, body included
  std::size_t max_body = std::size_t{1} << 20;  // bytes of the response body
};

using UpdateDone = UniqueFunction<void(std::optional<UpdateOffer>)>;

// Fetches the manifest at `url` (an absolute http or https address) and hands `done` the offer,
// or none for every way the check can fail. Callable from any thread; `done` runs once, on the
// thread that runs the main context.
void check_for_update(std::string url, std::string current_version, UpdateDone done, UpdateLimits limits = {});

}  // namespace vellamorth::app
