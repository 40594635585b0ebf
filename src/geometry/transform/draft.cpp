/*
 * Copies the following overlays so that an operation can work on the copies, and swaps them in
 * once it has succeeded; copyFrom only reads the original block.
 */
#include "geometry/transform/draft.h"

#include <utility>

namespace vexo::geometry {

int32_t OverlayDraft::copyFrom(const OverlayBlock& original) {
  if (original.structSize != sizeof(OverlayBlock)) return ERR_STRUCT_SIZE;
  for (int32_t index = 0; index < MAX_OVERLAYS; ++index) {
    const OverlaySlot& slot = original.slots[index];
    if (!followsImage(slot)) continue;
    block_.slots[index] = slot;
    block_.slots[index].bitmap = bitmaps_[index].get();
    if (const int32_t code = copyOverlayBitmap(*bitmaps_[index], *slot.bitmap); code != SUCCESS) return code;
  }
  return SUCCESS;
}

void OverlayDraft::commitTo(OverlayBlock& original) {
  for (int32_t index = 0; index < MAX_OVERLAYS; ++index) {
    if (!block_.slots[index].bitmap) continue;
    OverlaySlot& slot = original.slots[index];
    BitmapDesc* const descriptor = slot.bitmap;
    // The swap leaves the old contents to the draft's OwnedBitmap. The copied slot points into the
    // draft, so the original descriptor's address is put back after the assignment.
    std::swap(*descriptor, *bitmaps_[index]);
    slot = block_.slots[index];
    slot.bitmap = descriptor;
  }
}

}  // namespace vexo::geometry
