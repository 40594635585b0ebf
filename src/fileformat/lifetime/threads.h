// The lifetime of the layer's records for each thread. What the threads share is set up with the first record and
// torn down with the last: the filter table, COM for shortcuts, and the kernel's file layer hook.
#pragma once

#include <cstdint>

#include "fileformat/state/thread_state.h"

namespace vexo {

BOOL WINAPI fmtCreateThreadState();
void WINAPI fmtFreeThreadState(void* record);

// Makes fmtLoadFromMemory the kernel's file layer hook, as the first thread's first call does.
int32_t WINAPI fmtInstallMemoryLoadHook();

}  // namespace vexo
