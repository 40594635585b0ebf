#include "platform/workers.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "platform/windows_types.h"

namespace vexo::platform {
namespace {

// A worker's calls are shallow; the reservation costs address space, which a 32-bit process has little of.
constexpr SIZE_T kStackReservation = 512 * 1024;

}  // namespace

struct WorkerThreads::Threads {
  struct Start {
    Threads* threads;
    int index;
  };

  static DWORD WINAPI run(void* start) {
    const auto [threads, index] = *static_cast<const Start*>(start);
    threads->work(index);
    return 0;
  }

  std::function<void(int)> work;
  std::vector<Start> starts;    // one per wanted thread, never moved once the first has started
  std::vector<HANDLE> handles;  // of those that started
};

int usableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  return std::max(1, std::popcount(static_cast<uintptr_t>(process)));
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
    HANDLE thread =
        CreateThread(nullptr, kStackReservation, Threads::run, &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) break;
    threads_->handles.push_back(thread);
  }
}

WorkerThreads::~WorkerThreads() {
  giveBack();
  if (!threads_) return;
  for (HANDLE thread : threads_->handles) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
}

int WorkerThreads::ownCount() const { return threads_ ? static_cast<int>(threads_->handles.size()) : 0; }

}  // namespace vexo::platform
