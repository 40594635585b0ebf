// The bytes of a global block that is known by its handle.
#pragma once

#include <cstdint>
#include <span>

#include "platform/global_memory.h"

namespace vexo::interchange {

// End it before the block is resized or freed.
class LockedBlock {
 public:
  explicit LockedBlock(HGLOBAL handle)
      : handle_(handle), data_(handle ? static_cast<uint8_t*>(platform::lockMovable(handle)) : nullptr) {}
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  ~LockedBlock() {
    if (data_) platform::unlockMovable(handle_);
  }

  explicit operator bool() const { return data_ != nullptr; }
  uint8_t* data() const { return data_; }

  // Empty when the block could not be locked.
  std::span<uint8_t> bytes() const { return {data_, data_ ? platform::movableSize(handle_) : 0}; }

 private:
  HGLOBAL handle_;
  uint8_t* data_;
};

}  // namespace vexo::interchange
