#ifndef CHATMIND_STATUS_OR_HPP_
#define CHATMIND_STATUS_OR_HPP_

#include <cassert>
#include <optional>
#include <utility>

#include "chatmind/status.hpp"

namespace chatmind {

// A value, or the failure that kept it from being made: what a function
// that can fail and has something to give returns.
template <typename T>
class StatusOr {
 public:
  StatusOr(T value) : value_(std::move(value)) {}  // NOLINT: converts like a value
  // `status` must be a failure.
  StatusOr(Status status) : status_(std::move(status)) { assert(!status_.ok()); }  // NOLINT

  bool ok() const noexcept { return value_.has_value(); }
  // Success when there is a value.
  const Status& status() const noexcept { return status_; }

  // The value; only when ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace chatmind

#endif  // CHATMIND_STATUS_OR_HPP_
