#include "platform/workers.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <vector>

namespace vexo::platform {

// The records are made before the first thread starts, so that starting one allocates nothing of ours.
struct WorkerThreads::Threads {
  struct Start {
    Threads* threads;
    int index;
  };

  static void* run(void* start) {
    const auto [threads, index] = *static_cast<const Start*>(start);
    threads->work(index);
    return nullptr;
  }

  std::function<void(int)> work;
  std::vector<Start> starts;
  std::vector<pthread_t> handles;  // of those that started
};

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

WorkerThreads::WorkerThreads(int wanted, std::function<void(int)> work, WorkerPool* pool) {
  if (pool) {
    borrow(*pool, wanted, std::move(work));
    return;
  }
  threads_ = std::make_unique<Threads>();
  threads_->work = std::move(work);
  threads_->starts.reserve(wanted);
  threads_->handles.reserve(wanted);
  for (int index = 0; index < wanted; ++index) {
    Threads::Start& start = threads_->starts.emplace_back(Threads::Start{threads_.get(), index});
    pthread_t thread{};
    if (pthread_create(&thread, nullptr, Threads::run, &start) != 0) break;
    threads_->handles.push_back(thread);
  }
}

WorkerThreads::~WorkerThreads() {
  giveBack();
  if (!threads_) return;
  for (pthread_t thread : threads_->handles) pthread_join(thread, nullptr);
}

int WorkerThreads::ownCount() const { return threads_ ? static_cast<int>(threads_->handles.size()) : 0; }

}  // namespace vexo::platform
