/*
 * Identifies threads and processes, and lets one thread ask whether another has ended.
 */
#include "platform/thread.h"

namespace vexo::platform {

ThreadId currentThreadId() { return GetCurrentThreadId(); }

uint32_t currentProcessId() { return GetCurrentProcessId(); }

void yieldThread() { SwitchToThread(); }

std::optional<ThreadWatch> ThreadWatch::ofCurrentThread() {
  HANDLE process = GetCurrentProcess();
  HANDLE thread = nullptr;
  // GetCurrentThread gives a pseudo handle that means whichever thread uses it, so other threads
  // need this real one.
  if (!DuplicateHandle(process, GetCurrentThread(), process, &thread, SYNCHRONIZE, FALSE, 0)) return std::nullopt;
  return ThreadWatch(std::shared_ptr<void>(thread, CloseHandle));
}

// The timeout of 0 polls without waiting.
bool ThreadWatch::hasEnded() const { return WaitForSingleObject(thread_.get(), 0) == WAIT_OBJECT_0; }

}  // namespace vexo::platform
