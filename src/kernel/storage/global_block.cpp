// Rows in a movable global block, behind the header of the packed DIB that it came as.
#include <algorithm>

#include "kernel/bitmap/allocation.h"
#include "kernel/storage/storage.h"
#include "platform/global_memory.h"

namespace vexo {
namespace storage {
namespace {

int32_t setGlobalHeight(BitmapDesc& bitmap, int32_t height) {
  const uint32_t oldSize = flatSize(bitmap, bitmap.height);
  const uint32_t newSize = flatSize(bitmap, height);
  if (newSize > SIZE_MAX - bitmap.alignOffset) return ERR_NO_MEMORY;
  HGLOBAL block =
      platform::resizeMovable(bitmap.storageHandle, size_t{bitmap.alignOffset} + newSize, platform::Fill::none);
  if (!block) return ERR_NO_MEMORY;
  bitmap.storageHandle = block;
  adoptHeight(bitmap, height);
  const StorageLock lock(bitmap);
  if (newSize > oldSize) std::fill(bitmap.data + oldSize, bitmap.data + newSize, 0);
  return SUCCESS;
}

void releaseGlobal(BitmapDesc& bitmap) { platform::freeMovable(bitmap.storageHandle); }

}  // namespace

const Kind kGlobalBlock{readMemory, writeMemory, setGlobalHeight, releaseGlobal};

}  // namespace storage

namespace {

bool isInGlobalBlock(const BitmapDesc* bitmap) {
  constexpr uint32_t kGlobal = BMF_MEMORY | BMF_GLOBAL;
  return checkDescriptor(bitmap) == SUCCESS &&
         (bitmap->flags & (kGlobal | BMF_COMPRESSED | BMF_TILED | BMF_SUPER_COMPRESSED)) == kGlobal;
}

}  // namespace

void WINAPI imgLockBitmap(BitmapDesc* bitmap) {
  if (!isInGlobalBlock(bitmap) || (bitmap->flags & BMF_LOCKED)) return;
  auto* block = static_cast<uint8_t*>(platform::lockMovable(bitmap->storageHandle));
  if (!block) return;
  bitmap->data = block + bitmap->alignOffset;
  bitmap->flags |= BMF_LOCKED;
}

void WINAPI imgUnlockBitmap(BitmapDesc* bitmap) {
  if (!isInGlobalBlock(bitmap) || !(bitmap->flags & BMF_LOCKED)) return;
  platform::unlockMovable(bitmap->storageHandle);
  bitmap->data = nullptr;
  bitmap->flags &= ~BMF_LOCKED;
}

uint32_t WINAPI imgAcquireBitmapData(BitmapDesc* bitmap) {
  const uint32_t wasLocked = bitmap ? bitmap->flags & BMF_LOCKED : 0;
  imgLockBitmap(bitmap);
  return wasLocked;
}

void WINAPI imgReleaseBitmapData(BitmapDesc* bitmap, uint32_t wasLocked) {
  if (!wasLocked) imgUnlockBitmap(bitmap);
}

}  // namespace vexo
