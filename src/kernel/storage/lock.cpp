/*
 * Pins the movable global block behind a bitmap and points `data` at its pixels, or undoes both.
 * BMF_LOCKED records the state, so locking twice pins once and one unlock ends it. The acquire and
 * release pair nests because an inner release is told that the lock was already held and leaves
 * it.
 */
#include "kernel/storage/lock.h"

#include "platform/global_memory.h"

namespace vexo {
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
  // The block may move once unpinned, so the old address must not linger.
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
