#pragma once

#include "platform/guard.h"
#include "platform/windows_types.h"

namespace vexo {

// An event that stays set until it is reset. It has no name, so no other filter shares it.
class ManualResetEvent {
 public:
  explicit operator bool() const { return handle_ != nullptr; }
  HANDLE get() const { return handle_.get(); }

  void set() { SetEvent(get()); }
  void reset() { ResetEvent(get()); }

 private:
  Owned<HANDLE, CloseHandle> handle_{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
};

}  // namespace vexo
