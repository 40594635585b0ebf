// Allocations and file writes that fail on demand. The product has no hook for this: natively the linker routes the
// calls through here, and on Windows a module's import table is patched.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/windows_types.h"

namespace vexo::test {

enum class Fault {
  allocation,  // that one allocation fails: heap, operator new or global memory
  budget,      // once the bytes asked for pass `skipped` in all, each allocation fails
  write,       // that one file write fails
  fullDisk,    // that write and all later ones fail
};

// While it lives, the call that follows `skipped` successful ones fails. One at a time; it counts all threads' calls.
class InjectedFault {
 public:
  // On Windows `module` is the one whose calls fail; null is the test program.
  InjectedFault(Fault fault, int64_t skipped, HMODULE module = nullptr) : fault_(fault), remaining_(skipped) {
    intercept(module);
    active = this;
  }
  InjectedFault(const InjectedFault&) = delete;
  InjectedFault& operator=(const InjectedFault&) = delete;
  ~InjectedFault() { active = nullptr; }

  bool struck() const { return remaining_ < 0; }

  // Asked by the intercepted calls.
  static bool failsAllocation(size_t bytes) { return strikes(Fault::allocation) || overspends(bytes); }
  static bool failsWrite() { return strikes(Fault::write) || strikes(Fault::fullDisk); }

 private:
  static void intercept(HMODULE module);

  static bool strikes(Fault fault) {
    InjectedFault* injected = active;
    if (!injected || injected->fault_ != fault) return false;
    const int64_t before = injected->remaining_--;
    return before == 0 || (before < 0 && fault == Fault::fullDisk);
  }

  // Any size beyond what a test could grant counts as that.
  static bool overspends(size_t bytes) {
    InjectedFault* injected = active;
    if (!injected || injected->fault_ != Fault::budget) return false;
    const auto asked = static_cast<int64_t>(std::min<size_t>(bytes, INT32_MAX));
    return injected->remaining_.fetch_sub(asked) < asked;
  }

  static inline std::atomic<InjectedFault*> active = nullptr;
  Fault fault_;
  std::atomic<int64_t> remaining_;
};

// Runs `operation` with its first call failing, then with its second, and so on until it gets through untouched. After
// each run that was struck, `check` gets the result with no fault in force. Gives the number of such runs.
template <class Operation, class Check>
int failEachInTurn(Fault fault, Operation operation, Check check) {
  for (int skipped = 0;; ++skipped) {
    bool struck = false;
    const auto result = [&] {
      const InjectedFault injected(fault, skipped);
      auto outcome = operation();
      struck = injected.struck();
      return outcome;
    }();
    if (!struck) return skipped;
    check(result);
  }
}

}  // namespace vexo::test
