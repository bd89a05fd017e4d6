#pragma once
// The texts of a call that cannot run: a name that matches no command and an argument that
// cannot be decoded. The dispatcher and the shell's own services both answer with these, so the
// page sees one wording whichever side refused the call. What an argument's detail says of a
// value of the wrong type ("invalid type: floating point `1.0`, expected a string") comes from
// the JSON record layer that decoded it.
#include <string>
#include <string_view>

namespace vellamorth::app {

// "Command {name} not found"
std::string command_not_found(std::string_view name);

// "invalid args `{key}` for command `{command}`: {detail}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail);
// The detail of a required key that is not there.
std::string missing_key_detail(std::string_view command, std::string_view key);
// The detail of a call whose payload is raw bytes.
std::string bytes_payload_detail(std::string_view command, std::string_view key);

}  // namespace vellamorth::app
