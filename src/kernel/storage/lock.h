// Making a bitmap's pixels addressable. Only pixels in a global block need locking; these leave every other bitmap
// alone.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// The second pair nests.
void WINAPI imgLockBitmap(BitmapDesc* bitmap);
void WINAPI imgUnlockBitmap(BitmapDesc* bitmap);
uint32_t WINAPI imgAcquireBitmapData(BitmapDesc* bitmap);
void WINAPI imgReleaseBitmapData(BitmapDesc* bitmap, uint32_t wasLocked);

// Keeps the pixels addressable while it lives. Readers need it too, and it leaves the descriptor as it found it, so it
// takes a const one. End it before the descriptor is freed or replaced.
class StorageLock {
 public:
  explicit StorageLock(const BitmapDesc& bitmap)
      : bitmap_(const_cast<BitmapDesc*>(&bitmap)), wasLocked_(imgAcquireBitmapData(bitmap_)) {}
  StorageLock(const StorageLock&) = delete;
  StorageLock& operator=(const StorageLock&) = delete;
  ~StorageLock() { imgReleaseBitmapData(bitmap_, wasLocked_); }

 private:
  BitmapDesc* bitmap_;
  uint32_t wasLocked_;
};

// Row 0 of a locked bitmap whose rows lie one after another in memory; null for any other.
inline uint8_t* flatPixels(const BitmapDesc& bitmap) {
  constexpr uint32_t kFlat = BMF_ALLOCATED | BMF_MEMORY;
  return (bitmap.flags & (kFlat | BMF_TILED | BMF_COMPRESSED | BMF_SUPER_COMPRESSED)) == kFlat ? bitmap.data : nullptr;
}

}  // namespace vexo
