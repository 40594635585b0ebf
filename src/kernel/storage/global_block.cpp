// Rows in a movable global block, behind the header of the packed DIB that it came as.
#include <algorithm>

#include "kernel/storage/lock.h"
#include "kernel/storage/storage.h"
#include "platform/global_memory.h"

namespace vexo::storage {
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

}  // namespace vexo::storage
