#pragma once
// Locale-proof number reading and writing. Nothing here looks at the process locale, so "1.5" is
// read and written the same under de_DE as under C.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellamorth::core {

// The shortest decimal text that reads back to the same double, always with a fraction part or an
// exponent ("80.0", "0.1", "1e20", "1.5e-7"). Not-finite values give "NaN", "inf" or "-inf";
// callers that write JSON decide what to put in their place.
std::string format_f64(double value);
// The same text written at `out`, which has room for kF64Chars bytes; returns its end.
inline constexpr std::size_t kF64Chars = 32;
char* to_chars_f64(char* out, double value);
void append_f64(std::string& out, double value);

// A whole decimal text (optional sign, digits, optional fraction and exponent) read as a double,
// with nothing before or after it. Returns nullopt for anything else.
std::optional<double> parse_f64(std::string_view text);

}  // namespace vellamorth::core
