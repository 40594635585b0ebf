// Threads that help one call with its work: they start inside the call and are joined before it returns, so none is
// ever left running when the caller, its recording or the module goes away.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#ifdef _WIN32
#include "platform/windows_types.h"
#else
#include <condition_variable>
#include <mutex>
#endif

namespace vexo::platform {

// The processors that the process may run on, as its affinity mask says; at least 1.
int usableProcessors();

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

// Memory that work on several threads shares. A worker takes bytes before it holds them, and may be kept waiting there
// until another worker gives some back; it gives back all that it took once it has let the memory go.
class MemoryBudget {
 public:
  virtual void take(uint64_t bytes) = 0;
  virtual void giveBack(uint64_t bytes) = 0;

 protected:
  ~MemoryBudget() = default;
};

class WorkerPool;

// Runs `work(index)` on threads of its own, or of a pool's, index 0 to count() - 1. The destructor waits for every one
// of them, so `work` must return once it is told to.
class WorkerThreads {
 public:
  // Starts as many of `wanted` as the system (or the pool) gives. std::bad_alloc passes through before any starts.
  WorkerThreads(int wanted, std::function<void(int)> work, WorkerPool* pool = nullptr);
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  ~WorkerThreads();

  int count() const;

 private:
  friend class WorkerPool;
  struct Threads;
  struct Lent {
    WorkerPool* pool = nullptr;
    std::function<void(int)> work;
    int given = 0;
    int finished = 0;  // with the pool's lock
    WorkSignal done;
  };

  void borrow(WorkerPool& pool, int wanted, std::function<void(int)> work);
  void giveBack();
  int ownCount() const;

  std::unique_ptr<Threads> threads_;  // of its own
  std::unique_ptr<Lent> lent_;        // of a pool's
};

// Threads that an owner keeps from one call to the next, such as a recording from Run to Stop, because starting them
// costs more than a frame's work can spare. Each one lent runs one work at a time, and a thread is started only when
// none is idle. The owner destroys it after the last call that used it has returned, and so joins its threads.
class WorkerPool {
 public:
  WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // Started so far.
  int size();

 private:
  friend class WorkerThreads;
  struct Member;

  // Gives `work(index)` to an idle member, or to a new one. False when no thread can be had.
  bool lend(const std::function<void(int)>& work, int index, WorkerThreads::Lent& lent);
  void serve(Member& member);

  WorkLock lock_;
  std::vector<std::unique_ptr<Member>> members_;
  bool stopping_ = false;
};

}  // namespace vexo::platform
