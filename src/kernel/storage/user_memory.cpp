/*
 * Reads and writes the caller's buffer as plain memory, refuses a new height and does nothing on
 * release.
 */
#include "kernel/storage/user_memory.h"

#include "kernel/storage/storage.h"

namespace vexo {

const storage::Kind storage::kUserMemory{
    .read = readMemory,
    .write = writeMemory,
    .setHeight = [](BitmapDesc&, int32_t) { return ERR_INVALID_PARAMETER; },
    .release = [](BitmapDesc&) {},
};

int32_t WINAPI imgSetBitmapDataPointer(BitmapDesc* bitmap, void* data, uint32_t size) {
  constexpr uint32_t kUserBuffer = BMF_ALLOCATED | BMF_USER_MEMORY;
  // Both flags must be set and BMF_GLOBAL clear, so a bitmap on a global block cannot have its
  // pointer changed here.
  if (!bitmap || (bitmap->flags & (kUserBuffer | BMF_GLOBAL)) != kUserBuffer) return ERR_INVALID_PARAMETER;
  if (data && size != bitmap->dataSize) return ERR_INVALID_PARAMETER;
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  bitmap->data = static_cast<uint8_t*>(data);
  return SUCCESS;
}

}  // namespace vexo
