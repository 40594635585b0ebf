// One system-wide hot key for each thread. Windows only.
#pragma once

#include <cstdint>

#include "kernel/base/thread_settings.h"

namespace vexo {

// The callback runs in the calling thread's message loop. A zero key or a null callback clears the hot key.
int32_t WINAPI imgSetHotKey(uint32_t virtualKey, uint32_t modifiers, HotKeyCallback callback, UserData userData);

// The window class exists while any thread has a settings record, and never outlives the module.
BOOL WINAPI imgRegisterHotKeyClass();
BOOL WINAPI imgUnregisterHotKeyClass();

// Ends the hot key of a record that is about to be destroyed, on whichever thread.
void releaseHotKey(ThreadSettings& record);

}  // namespace vexo
