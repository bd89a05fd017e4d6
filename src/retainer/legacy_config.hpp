#pragma once
// The legacy settings file "vellamorth.conf": key = value lines, only ever read. Its settings
// start from the defaults (a key the file does not mention keeps its default) and are normalised.
#include <string_view>

#include "retainer/config.hpp"

namespace vellamorth::retainer {

// The settings of a legacy file's text. Never fails: unknown keys, lines without "=", comments
// ("#") and section headings ("[") are skipped; a value that does not convert takes the key's
// fallback. Pass an empty text for a file that cannot be read or is not valid UTF-8.
Config read_legacy_config(std::string_view text);

// True exactly for "1", "on", "yes" and "true" after trimming (letter case counts).
bool parse_bool(std::string_view text);

}  // namespace vellamorth::retainer
