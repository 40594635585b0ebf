// Threads that help one call with its work: they start inside the call and are joined before it returns, so none is
// ever left running when the caller, its recording or the module goes away.
#pragma once

#include <functional>
#include <memory>

#ifdef _WIN32
#include "platform/windows_types.h"
#else
#include <condition_variable>
#include <mutex>
#endif

namespace vexo::platform {

// The processors that the process may run on, as its affinity mask says; at least 1.
int usableProcessors();

// Runs `work(index)` on threads of its own, index 0 to count() - 1. The destructor waits for every one of them, so
// `work` must return once it is told to.
class WorkerThreads {
 public:
  // Starts as many of `wanted` as the system gives. std::bad_alloc passes through, with none left running.
  WorkerThreads(int wanted, std::function<void(int)> work);
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  ~WorkerThreads();

  int count() const;

 private:
  struct Threads;
  std::unique_ptr<Threads> threads_;
};

// A lock for the workers' shared records and the signal that they sleep on. Neither allocates nor fails, which the
// standard's own do not promise on Windows.
#ifdef _WIN32
class WorkLock {
 public:
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }

 private:
  friend class WorkSignal;
  SRWLOCK lock_ = SRWLOCK_INIT;
};

class WorkSignal {
 public:
  // With the lock held; it is released while the thread sleeps. A wake may come without a signal.
  void wait(WorkLock& held) { SleepConditionVariableSRW(&signal_, &held.lock_, INFINITE, 0); }
  void wakeOne() { WakeConditionVariable(&signal_); }
  void wakeAll() { WakeAllConditionVariable(&signal_); }

 private:
  CONDITION_VARIABLE signal_ = CONDITION_VARIABLE_INIT;
};
#else
class WorkLock {
 public:
  void lock() { lock_.lock(); }
  void unlock() { lock_.unlock(); }

 private:
  friend class WorkSignal;
  std::mutex lock_;
};

class WorkSignal {
 public:
  void wait(WorkLock& held) {
    std::unique_lock<std::mutex> relock(held.lock_, std::adopt_lock);
    signal_.wait(relock);
    relock.release();
  }
  void wakeOne() { signal_.notify_one(); }
  void wakeAll() { signal_.notify_all(); }

 private:
  std::condition_variable signal_;
};
#endif

}  // namespace vexo::platform
