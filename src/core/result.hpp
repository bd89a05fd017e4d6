/*
 * Carries either a value or an error text from an operation to its caller, who tests ok() before
 * reading either side. An Error from make_error converts implicitly to the Result a function
 * returns, so failures need no value type spelled out.
 */
#pragma once
// A value or one error text: the way every operation of the program reports failure.
#include <string>
#include <utility>
#include <variant>

namespace vellamorth {

struct Error {
  std::string text;
};

inline Error make_error(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  // The index, not the type, selects the alternative: 0 is success, and ok() tests for it.
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}      // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // Call only after a failure: on a success std::get throws, whereas Result<void> returns an empty
  // text.
  const std::string& error() const { return std::get<1>(v_).text; }

 private:
  std::variant<T, Error> v_;
};

// Success carries nothing.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error e) : err_(std::move(e.text)), failed_(true) {}  // NOLINT
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return err_; }

 private:
  std::string err_;
  // Kept apart from the text, so a failure with an empty text still counts.
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace vellamorth
