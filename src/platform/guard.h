// Clean-up on every way out of a scope, and the boundary that no exception crosses.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/result.h"

namespace vexo {

// Runs an action when the scope ends, unless it was dismissed.
template <class Action>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (armed_) action_();
  }

  void dismiss() { armed_ = false; }

 private:
  Action action_;
  bool armed_ = true;
};

template <auto release>
struct ReleaseWith {
  template <class Pointer>
  void operator()(Pointer pointer) const {
    release(pointer);
  }
};

// Owns a pointer or a pointer-like handle that one function releases: Owned<HRGN, DeleteObject>.
template <class Pointer, auto release>
using Owned = std::unique_ptr<std::remove_pointer_t<Pointer>, ReleaseWith<release>>;

// Runs the body of an entry point. Our own code reports failures as results, so an exception can only be the standard
// library running out of some resource; it becomes `exhausted`.
template <class Result, class Body>
Result guarded(Result exhausted, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception&) {
    return exhausted;
  }
}

template <class Body>
int32_t guarded(Body&& body) noexcept {
  return guarded(ERR_NO_MEMORY, std::forward<Body>(body));
}

}  // namespace vexo
