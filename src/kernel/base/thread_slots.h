// Per-thread values that any thread can clean up, which thread-local storage cannot offer a DLL that gets unloaded.
// Destructors run with no lock held.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/thread.h"
#include "platform/windows_types.h"

namespace vexo {

// A handle is never used twice, so a stale one names no slot.
using ThreadSlot = intptr_t;
inline constexpr ThreadSlot NO_THREAD_SLOT = -1;

using SlotDestructor = void(WINAPI*)(void* value);

ThreadSlot WINAPI imgAllocThreadSlot(SlotDestructor destructor);
BOOL WINAPI imgFreeThreadSlot(ThreadSlot slot);
BOOL WINAPI imgIsThreadSlot(ThreadSlot slot);
BOOL WINAPI imgSetThreadSlotValue(ThreadSlot slot, void* value);
void* WINAPI imgGetThreadSlotValue(ThreadSlot slot);

// These destroy values (the calling thread's or all; those of ended threads) and free each slot that they leave without
// one. A slot that had none before stays, and the clean-up of all threads frees every slot.
void WINAPI imgCleanupThreadSlots(BOOL allThreads);
void WINAPI imgCleanupExitedThreads();

// The slot of one kind of per-thread record, for use as a constinit global. It is allocated on first use and again
// after a clean-up. Each new record is the occasion to destroy the values of ended threads, so these do not pile up.
class RecordSlot {
 public:
  explicit constexpr RecordSlot(SlotDestructor destructor) : destructor_(destructor) {}

  void* get() const { return imgGetThreadSlotValue(slot_); }
  bool set(void* record);

 private:
  SlotDestructor destructor_;
  std::atomic<ThreadSlot> slot_ = NO_THREAD_SLOT;
  platform::SpinLock allocationLock_;
};

}  // namespace vexo
