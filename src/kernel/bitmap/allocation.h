// Giving a bitmap its pixels, reaching them, and freeing them.
#pragma once

#include <cstdint>

#include "kernel/base/thread_settings.h"
#include "kernel/bitmap/descriptor.h"

namespace vexo {

// Allocates zeroed pixels and the paint LUT. Under the thread's memory policy a bitmap asked for in memory may end up
// in tiles or on disk.
int32_t WINAPI imgAllocateBitmap(BitmapDesc* bitmap, uint32_t memoryKind);

// Describes and allocates. A depth of 0 means 8 bits with a gray palette; a null palette means the built-in one.
int32_t WINAPI imgCreateBitmap(BitmapDesc* bitmap, uint32_t structSize, uint32_t memoryKind, int32_t width,
                               int32_t height, int32_t bitsPerPixel, uint32_t colorOrder, const RGBQUAD* palette,
                               uint32_t viewPerspective, void* userData, uint32_t userDataSize);

// Frees all that the descriptor owns. A second call does nothing.
void WINAPI imgFreeBitmap(BitmapDesc* bitmap);

// Keeps the rows that remain. New rows are zero.
int32_t WINAPI imgSetBitmapHeight(BitmapDesc* bitmap, int32_t height);

// Attaches a buffer of exactly `dataSize` bytes to a MEM_USER bitmap. Null detaches it.
int32_t WINAPI imgSetBitmapDataPointer(BitmapDesc* bitmap, void* data, uint32_t size);

// Only pixels in a global block need locking; these leave every other bitmap alone. The second pair nests.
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
