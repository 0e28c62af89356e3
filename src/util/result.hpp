#pragma once
// A value or an error text. Every fallible operation of the application
// reports its failure as a plain text (the texts are shown to users, logged
// or handed to the pages as they are), so the error side is a string, with
// a kind for the few causes a caller has to tell apart.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace fw {

enum class ErrorKind {
  other,
  not_regular_file,  // a file of another kind stands where a regular file belongs
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::other;
};

inline Error fail(std::string message, ErrorKind kind = ErrorKind::other) { return Error{std::move(message), kind}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(v_).message; }
  ErrorKind error_kind() const { return std::get<1>(v_).kind; }
  Error take_error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.message)), kind_(error.kind), ok_(false) {}  // NOLINT

  bool ok() const noexcept { return ok_; }
  explicit operator bool() const noexcept { return ok_; }
  const std::string& error() const { return error_; }
  ErrorKind error_kind() const { return kind_; }
  Error take_error() && { return Error{std::move(error_), kind_}; }

 private:
  std::string error_;
  ErrorKind kind_ = ErrorKind::other;
  bool ok_ = true;
};

inline Result<void> success() { return {}; }

}  // namespace fw
