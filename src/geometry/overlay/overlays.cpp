/*
 * Keeps up to MAX_OVERLAYS 1-bit bitmaps with a bitmap, each in a slot with its origin, color,
 * flags and bit position. The functions check the descriptor and index, then the other arguments,
 * and then look up the slot and work on it directly. Who owns the pixels afterwards depends on the
 * transfer mode, and storeOverlay holds the order of copying and freeing that keeps them from
 * being freed twice. Putting in a bitmap or moving one out drops OVL_REGION_READY, and callers
 * cannot set that flag themselves.
 */
#include "geometry/overlay/overlays.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "color/bitmaps/bit_depth.h"
#include "geometry/arithmetic.h"
#include "geometry/perspective.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "kernel/palette/palette_handles.h"
#include "platform/gdi.h"

namespace vexo {
namespace {

constexpr RGBQUAD kBlack = grayQuad(0);
constexpr RGBQUAD kWhite = grayQuad(UINT8_MAX);

bool isTransfer(uint32_t mode) { return mode == OVERLAY_COPY || mode == OVERLAY_SHARE || mode == OVERLAY_MOVE; }

int32_t checkSlotIndex(const BitmapDesc* bitmap, int32_t index) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  return index >= 0 && index < MAX_OVERLAYS ? SUCCESS : ERR_INVALID_PARAMETER;
}

// True for a palette such as white, black. If both entries are black, or there are fewer than two,
// the pixels are stored as they are.
bool hasBlackAsOne(const BitmapDesc& overlay) {
  const auto colors = paletteOf(overlay);
  return isAllocated(&overlay) && colors.size() >= 2 && !sameColor(colors[0], kBlack) && sameColor(colors[1], kBlack);
}

// Whatever is not black counts as white, however dark it is.
int32_t copyWithBlackAsZero(BitmapDesc& copy, BitmapDesc overlay) {
  // The overlay came by value, so this palette replaces the real one for this call alone. With
  // dark blue and black, index 0 is taken as white and becomes 1, and index 1 becomes 0.
  RGBQUAD colors[] = {kWhite, kBlack};
  overlay.palette = colors;
  overlay.colors = std::size(colors);
  return clrChangeBitDepth(&overlay, &copy, sizeof copy, 1, DEPTH_FIXED_PALETTE, nullptr, nullptr, 0, nullptr, 0);
}

// Tells whether freeing one descriptor would take the pixels from the other.
bool sharePixels(const BitmapDesc& a, const BitmapDesc& b) {
  return isAllocated(&a) && isAllocated(&b) && a.paintLut == b.paintLut && a.storageHandle == b.storageHandle;
}

// The overlay may be one that the slot shared with the caller before.
int32_t storeOverlay(BitmapDesc& stored, BitmapDesc& overlay, uint32_t mode) {
  const bool converts = hasBlackAsOne(overlay);
  // Taken before anything is freed or assigned, as both descriptors may refer to the same pixels.
  BitmapDesc given = overlay;
  BitmapDesc next = given;
  if (converts || mode == OVERLAY_COPY) {
    next = {};
    const int32_t code = converts ? copyWithBlackAsZero(next, given) : copyOverlayBitmap(next, given);
    // Up to here neither the slot nor the caller's overlay has changed, so a failed copy leaves
    // both as they were.
    if (code != SUCCESS) return code;
  }
  const bool takesOver = mode != OVERLAY_COPY;
  // The old pixels go, unless they are the very ones being taken over. A plain copy was made
  // above, so freeing is right even when the caller's overlay shared them.
  if (!takesOver || !sharePixels(stored, given)) imgFreeBitmap(&stored);
  // After a conversion the slot holds new pixels and the given ones have no owner left. If the
  // slot already had them, the line above skipped them, so they are freed just once.
  if (takesOver && converts) imgFreeBitmap(&given);
  // A sharing caller gets the descriptor of what is stored, which after a conversion is not what
  // it passed in.
  if (takesOver) overlay = mode == OVERLAY_SHARE ? next : BitmapDesc{};
  stored = next;
  return SUCCESS;
}

void setColor(OverlaySlot& slot, uint32_t color) {
  slot.colors[0] = kBlack;
  slot.colors[1] = quadOf(color);
  // The old handle has to go before the field is overwritten, or nothing would be left to delete
  // it by.
  platform::deleteGdiObject(slot.palette);
  if constexpr (kIsWindows) slot.palette = imgCreatePaletteHandle(slot.colors, std::size(slot.colors));
}

}  // namespace

int32_t WINAPI geoSetOverlayBitmap(BitmapDesc* bitmap, int32_t index, BitmapDesc* overlay, uint32_t mode) {
  if (const int32_t code = checkSlotIndex(bitmap, index); code != SUCCESS) return code;
  if (overlay && overlay->size != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
  if (!isTransfer(mode) || (overlay && overlay->bitsPerPixel != 1)) return ERR_INVALID_PARAMETER;
  // Sharing or moving would make the image's own pixels those of its slot. A copy is fine, so a
  // 1-bit image can be its own overlay.
  if (overlay == bitmap && mode != OVERLAY_COPY) return ERR_INVALID_PARAMETER;
  OverlaySlot* slot = nullptr;
  if (const int32_t code = geoGetOverlaySlot(bitmap, index, &slot, TRUE); code != SUCCESS) return code;
  // Dropped before storing, so it is gone even if storing fails.
  slot->flags &= ~OVL_REGION_READY;
  if (overlay) return storeOverlay(*slot->bitmap, *overlay, mode);
  // An origin of 120 in an image 100 wide gives 0, not -20. The size is worked out from the origin
  // of this moment; moving the origin later does not change it.
  const auto rest = [](int64_t side, int32_t origin) { return std::max(saturated(side - origin), 0); };
  return describeOverlay(*slot->bitmap, rest(shownWidth(*bitmap), slot->originX),
                         rest(shownHeight(*bitmap), slot->originY));
}

int32_t WINAPI geoGetOverlayBitmap(BitmapDesc* bitmap, int32_t index, BitmapDesc* out, uint32_t structSize,
                                   uint32_t mode) {
  if (const int32_t code = checkSlotIndex(bitmap, index); code != SUCCESS) return code;
  if (structSize != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
  if (!out || !isTransfer(mode)) return ERR_INVALID_PARAMETER;
  out->size = sizeof(BitmapDesc);
  OverlaySlot* slot = nullptr;
  if (const int32_t code = geoGetOverlaySlot(bitmap, index, &slot, FALSE); code != SUCCESS) return code;
  if (mode == OVERLAY_COPY) return geoDuplicateBitmap(out, slot->bitmap, structSize);
  *out = *slot->bitmap;
  // After sharing, two descriptors refer to the same pixels, and the slot still owns them. After a
  // move the slot must forget them, since the caller now has to free them.
  if (mode == OVERLAY_MOVE) {
    *slot->bitmap = {};
    slot->flags &= ~OVL_REGION_READY;
  }
  return SUCCESS;
}

int32_t WINAPI geoSetOverlayAttributes(BitmapDesc* bitmap, int32_t index, const OverlayAttributes* attributes,
                                       uint32_t fields) {
  if (const int32_t code = checkSlotIndex(bitmap, index); code != SUCCESS) return code;
  if (!attributes) return ERR_INVALID_PARAMETER;
  OverlaySlot* slot = nullptr;
  if (const int32_t code = geoGetOverlaySlot(bitmap, index, &slot, TRUE); code != SUCCESS) return code;
  if (fields & OVA_ORIGIN) {
    slot->originX = attributes->originX;
    slot->originY = attributes->originY;
  }
  if (fields & OVA_COLOR) {
    // An origin given in the same call has already been set by now.
    if (attributes->color & COLOR_FORM_MASK) return ERR_INVALID_PARAMETER;
    setColor(*slot, attributes->color);
  }
  // Replaces all the flags, OVL_BIT_POSITION among them. It has to come before the bit position,
  // which sets that flag again when both are given.
  if (fields & OVA_FLAGS) slot->flags = attributes->flags & ~OVL_REGION_READY;
  if (fields & OVA_BIT_POSITION) {
    if (attributes->bitPosition >= bitmap->bitsPerPixel) return ERR_INVALID_PARAMETER;
    slot->bitPosition = attributes->bitPosition;
    slot->flags |= OVL_BIT_POSITION;
  }
  if (fields & OVA_DETAILS) slot->details = attributes->details;
  return SUCCESS;
}

int32_t WINAPI geoGetOverlayAttributes(BitmapDesc* bitmap, int32_t index, OverlayAttributes* out, uint32_t structSize,
                                       uint32_t fields) {
  if (const int32_t code = checkSlotIndex(bitmap, index); code != SUCCESS) return code;
  if (structSize != sizeof(OverlayAttributes)) return ERR_STRUCT_SIZE;
  if (!out) return ERR_INVALID_PARAMETER;
  out->structSize = sizeof(OverlayAttributes);
  OverlaySlot* slot = nullptr;
  if (const int32_t code = geoGetOverlaySlot(bitmap, index, &slot, FALSE); code != SUCCESS) return code;
  if (fields & OVA_ORIGIN) {
    out->originX = slot->originX;
    out->originY = slot->originY;
  }
  if (fields & OVA_COLOR) out->color = colorValueOf(slot->colors[1]);
  if (fields & OVA_FLAGS) out->flags = slot->flags;
  // Nothing is lost in 16 bits for a position set above, as that is less than the bits of a pixel.
  if (fields & OVA_BIT_POSITION) out->bitPosition = static_cast<uint16_t>(slot->bitPosition);
  if (fields & OVA_DETAILS) out->details = slot->details;
  return SUCCESS;
}

int32_t WINAPI geoGetOverlayCount(const BitmapDesc* bitmap, uint32_t* count) {
  if (!count) return ERR_NULL_BITMAP;
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  // The pointer alone counts, so a slot whose bitmap was moved out is still in use.
  const auto isUsed = [](const OverlaySlot& slot) { return slot.bitmap != nullptr; };
  *count = bitmap->overlays ? static_cast<uint32_t>(std::ranges::count_if(bitmap->overlays->slots, isUsed)) : 0;
  return SUCCESS;
}

}  // namespace vexo
