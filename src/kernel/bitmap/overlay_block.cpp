/*
 * Creates, copies and frees the block of overlay slots that hangs on a bitmap. A slot counts as
 * empty while its bitmap pointer is null; otherwise it owns a descriptor in a global block of its
 * own. That descriptor may have no geometry, a size without pixels, or both, and copying keeps the
 * state it finds.
 */
#include "kernel/bitmap/overlay_block.h"

#include <iterator>
#include <new>

#include "kernel/base/memory.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/palette/palette_handles.h"
#include "platform/gdi.h"

namespace vexo {
namespace {

OverlayBlock* newBlock() {
  auto* block = static_cast<OverlayBlock*>(imgGlobalAllocLocked(sizeof(OverlayBlock), TRUE));
  if (block) block->structSize = sizeof(OverlayBlock);
  return block;
}

// Constructed in place so that the descriptor starts with its default values, which a raw block
// lacks.
BitmapDesc* newDescriptor() {
  void* memory = imgGlobalAlloc(sizeof(BitmapDesc));
  return memory ? new (memory) BitmapDesc : nullptr;
}

int32_t copySlot(OverlaySlot& copy, const OverlaySlot& source) {
  copy = source;
  // The record was copied whole, so it holds the source's handles. Both are replaced before the
  // first return, or freeing a half-made copy would destroy the source's.
  copy.palette = nullptr;
  copy.bitmap = newDescriptor();
  if (!copy.bitmap) return ERR_NO_MEMORY;
  if constexpr (kIsWindows) copy.palette = imgCreatePaletteHandle(copy.colors, std::size(copy.colors));
  return copyOverlayBitmap(*copy.bitmap, *source.bitmap);
}

}  // namespace

int32_t describeOverlay(BitmapDesc& overlay, int32_t width, int32_t height) {
  BitmapDesc described;
  // A refused size returns before the old overlay has been freed.
  if (const int32_t code = imgInitBitmapDesc(&described, sizeof described, width, height, 1); code != SUCCESS) {
    return code;
  }
  imgFreeBitmap(&overlay);
  overlay = described;
  return SUCCESS;
}

int32_t copyOverlayBitmap(BitmapDesc& empty, const BitmapDesc& source) {
  if (isAllocated(&source)) return geoDuplicateBitmap(&empty, &source, sizeof source);
  // A depth of 0 marks a descriptor without geometry, and its copy stays that way.
  return source.bitsPerPixel == 0 ? SUCCESS : describeOverlay(empty, source.width, source.height);
}

void WINAPI geoFreeOverlays(OverlayBlock* block) {
  if (!block) return;
  for (const OverlaySlot& slot : block->slots) {
    imgFreeBitmap(slot.bitmap);
    imgGlobalFree(slot.bitmap);
    platform::deleteGdiObject(slot.palette);
  }
  imgGlobalFree(block);
}

int32_t WINAPI geoCopyOverlays(OverlayBlock** out, const OverlayBlock* source) {
  if (!out) return ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!source) return SUCCESS;
  if (source->structSize != sizeof(OverlayBlock)) return ERR_STRUCT_SIZE;
  // Frees the slots already copied if a later one fails.
  Owned<OverlayBlock*, geoFreeOverlays> copy(newBlock());
  if (!copy) return ERR_NO_MEMORY;
  for (int32_t index = 0; index < MAX_OVERLAYS; ++index) {
    // Nothing of an empty slot is copied, its colours and flags included.
    if (!source->slots[index].bitmap) continue;
    if (const int32_t code = copySlot(copy->slots[index], source->slots[index]); code != SUCCESS) return code;
  }
  *out = copy.release();
  return SUCCESS;
}

// The returned pointer leads into the bitmap's block and ends with it. Without `create` the bitmap
// is not changed.
int32_t WINAPI geoGetOverlaySlot(BitmapDesc* bitmap, int32_t index, OverlaySlot** out, BOOL create) {
  if (!bitmap) return ERR_NULL_BITMAP;
  if (!out || index < 0 || index >= MAX_OVERLAYS) return ERR_INVALID_PARAMETER;
  const int32_t missing = create ? ERR_NO_MEMORY : ERR_NO_OVERLAY;
  if (!bitmap->overlays && create) bitmap->overlays = newBlock();
  if (!bitmap->overlays) return missing;
  OverlaySlot& slot = bitmap->overlays->slots[index];
  if (!slot.bitmap && create) slot.bitmap = newDescriptor();
  if (!slot.bitmap) return missing;
  *out = &slot;
  return SUCCESS;
}

}  // namespace vexo
