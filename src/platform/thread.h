// Thread identity and locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/windows_types.h"

namespace vexo::platform {

using ThreadId = uint32_t;

ThreadId currentThreadId();
uint32_t currentProcessId();
void yieldThread();

// Lets any thread ask whether one thread has ended. No other thread gets the same identifier while this lives.
class ThreadWatch {
 public:
  // Nothing when the system is out of handles.
  static std::optional<ThreadWatch> ofCurrentThread();

  ThreadId id() const { return id_; }
  bool hasEnded() const;

 private:
  explicit ThreadWatch(std::shared_ptr<void> thread) : thread_(std::move(thread)) {}

  ThreadId id_ = currentThreadId();
  std::shared_ptr<void> thread_;
};

// For a few instructions' work. It is not re-entrant, and needs neither construction at run time nor destruction, so a
// global one is usable at any moment of the module's life.
class SpinLock {
 public:
  void lock() {
    for (bool held = false; !held_.compare_exchange_weak(held, true, std::memory_order_acquire); held = false) {
      yieldThread();
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_ = false;
};

// A re-entrant lock whose waiters sleep.
#ifdef _WIN32
class CriticalSection {
 public:
  CriticalSection() { InitializeCriticalSection(&section_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  ~CriticalSection() { DeleteCriticalSection(&section_); }

  void lock() { EnterCriticalSection(&section_); }
  void unlock() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};
#else
using CriticalSection = std::recursive_mutex;
#endif

}  // namespace vexo::platform
