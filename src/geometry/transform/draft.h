// Keeps an image and its overlays together when an operation fails half way. Private to the folder.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/bitmap/clone.h"
#include "kernel/bitmap/overlay_block.h"
#include "platform/guard.h"

namespace vexo::geometry {

inline bool followsImage(const OverlaySlot& slot) { return slot.bitmap && (slot.flags & OVL_FOLLOW); }

// Copies of the overlays that follow an image, to be changed in their stead.
class OverlayDraft {
 public:
  OverlayDraft() = default;
  OverlayDraft(const OverlayDraft&) = delete;
  OverlayDraft& operator=(const OverlayDraft&) = delete;

  [[nodiscard]] int32_t copyFrom(const OverlayBlock& original);
  OverlayBlock* block() { return &block_; }

  // The block that was copied, and its descriptors, keep their addresses.
  void commitTo(OverlayBlock& original);

 private:
  OverlayBlock block_{.structSize = sizeof(OverlayBlock)};
  std::array<OwnedBitmap, MAX_OVERLAYS> bitmaps_;
};

// The body of an entry point: `follow(block)` moves the overlays and `change()` all else. The overlays have moved only
// if both succeed.
template <class Follow, class Change>
int32_t changeWithOverlays(BitmapDesc& bitmap, Follow follow, Change change) {
  if (!bitmap.overlays) return guarded(change);
  OverlayDraft draft;
  int32_t code = draft.copyFrom(*bitmap.overlays);
  if (code == SUCCESS) code = follow(draft.block());
  if (code == SUCCESS) code = guarded(change);
  if (code == SUCCESS) draft.commitTo(*bitmap.overlays);
  return code;
}

}  // namespace vexo::geometry
