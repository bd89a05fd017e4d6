#pragma once
// Decoding a command's arguments with the JSON record layer's value reader. The commands of the
// dispatcher and the shell's own services both decode this way, so their argument errors read
// alike.
//
//   auto week = arg<std::string>(inv, "weekStart");
//   auto a = args<std::string, std::optional<std::string>>(inv, {"clientId", "month"});
#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "app/error_texts.hpp"
#include "app/invocation.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace vellamorth::app {

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

// The value under `key`, or none when the key is absent or `payload` is not a JSON object.
const nlohmann::json* find_arg(const nlohmann::json& payload, std::string_view key);

// One argument of `command` from its JSON object of arguments. A std::optional<T> is none when
// the key is absent or null; any other type is required. Errors carry the full argument text.
template <class T>
Result<T> arg(std::string_view command, const nlohmann::json& payload, std::string_view key) {
  const nlohmann::json* value = find_arg(payload, key);
  if (value == nullptr) {
    if constexpr (is_optional_v<T>) {
      return T{};
    } else {
      return make_error(invalid_args(key, command, missing_key_detail(command, key)));
    }
  }
  Result<T> r = json::from_value<T>(*value);
  if (!r) return make_error(invalid_args(key, command, r.error()));
  return r;
}

// One argument of an invocation; a bytes payload holds no argument.
template <class T>
Result<T> arg(const Invocation& inv, std::string_view key) {
  if (inv.has_bytes_payload()) return make_error(invalid_args(key, inv.name, bytes_payload_detail(inv.name, key)));
  return arg<T>(inv.name, std::get<nlohmann::json>(inv.args), key);
}

// Several arguments, decoded in the order given; the first that fails is the error and the ones
// after it are not looked at.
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
  }
  (std::index_sequence_for<A...>{});
  if (failed) return std::move(*failed);
  return std::apply([](auto&&... p) { return std::tuple<A...>(std::move(*p)...); }, std::move(parts));
}

}  // namespace vellamorth::app
