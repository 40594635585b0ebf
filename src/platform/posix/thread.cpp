#include "platform/thread.h"

#include <sched.h>
#include <unistd.h>

namespace vexo::platform {
namespace {

using EndedFlag = std::atomic<bool>;

// Raises its flag when the thread's local objects are destroyed.
struct ThreadLife {
  ~ThreadLife() { *ended = true; }
  std::shared_ptr<EndedFlag> ended = std::make_shared<EndedFlag>(false);
};

}  // namespace

// Counted here, because the system's identifiers are used again once a thread has ended.
ThreadId currentThreadId() {
  static std::atomic<ThreadId> last = 0;
  thread_local const ThreadId id = ++last;
  return id;
}

uint32_t currentProcessId() { return static_cast<uint32_t>(getpid()); }

void yieldThread() { sched_yield(); }

std::optional<ThreadWatch> ThreadWatch::ofCurrentThread() {
  thread_local const ThreadLife life;
  return ThreadWatch(life.ended);
}

bool ThreadWatch::hasEnded() const { return *static_cast<const EndedFlag*>(thread_.get()); }

}  // namespace vexo::platform
