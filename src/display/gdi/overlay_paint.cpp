#include "display/gdi/overlay_paint.h"

#include <array>

#include "display/gdi/dc_state.h"
#include "display/gdi/region_paint.h"
#include "display/rectangles.h"
#include "display/settings.h"
#include "geometry/perspective.h"
#include "geometry/region/gdi_output.h"
#include "geometry/region/selection.h"
#include "kernel/palette/palette_handles.h"

namespace vexo {
namespace {

constexpr uint32_t kOverlayColors = 2;

// The other modes would turn the overlay's two indices into grays or dithered colours, which its palette lacks.
constexpr uint32_t kModesOfOverlays = DISP_PALETTE_INDICES | DISP_DITHER | DISP_MONO_A | DISP_MONO_B | DISP_DIRECT_DIB |
                                      DISP_RESAMPLE | DISP_RESAMPLE_AVERAGE;

// From the picture as shown to the stored coordinates of the overlay that lies on it.
int32_t mapIntoOverlay(const OverlaySlot& slot, RECT& rect) {
  rect = movedBy(rect, -int64_t{slot.originX}, -int64_t{slot.originY});
  return dspRectFromView(slot.bitmap, &rect);
}

// An overlay that does not follow the picture stays with the device: it ignores the viewport's origin, and is cut to
// the picture's own size at the overlay's origin. The caller's clip is in logical coordinates, so it is set first.
bool pinToDevice(HDC dc, const BitmapDesc& bitmap, const OverlaySlot& slot, const RECT* dstClip) {
  if (dstClip) IntersectClipRect(dc, dstClip->left, dstClip->top, dstClip->right, dstClip->bottom);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  const RECT box = movedBy(shownBoundsOf(bitmap), slot.originX, slot.originY);
  const OwnedHrgn region(CreateRectRgnIndirect(&box));
  return region && ExtSelectClipRgn(dc, region.get(), RGN_AND) != ERROR;
}

}  // namespace

int32_t WINAPI dspPrepareOverlayRegion(OverlaySlot* slot) {
  if (slot->flags & OVL_REGION_READY) return SUCCESS;
  BitmapDesc* overlay = slot->bitmap;
  std::array<RGBQUAD, kOverlayColors> own{};
  if (const int32_t code = imgGetBitmapPalette(overlay, 0, kOverlayColors, own.data()); code != SUCCESS) return code;
  imgSetBitmapPalette(overlay, 0, kOverlayColors, imgGetFixedPalette(1));
  const int32_t code = rgnSetFromMask(overlay, nullptr, overlay, RGNMODE_SET);
  imgSetBitmapPalette(overlay, 0, kOverlayColors, own.data());
  if (code == SUCCESS) slot->flags |= OVL_REGION_READY;
  return code;
}

int32_t WINAPI dspPaintOverlay(HDC dc, BitmapDesc* bitmap, int32_t index, const RECT* src, const RECT* srcClip,
                               const RECT* dst, const RECT* dstClip, uint32_t rop) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  if (index < 0 || index >= MAX_OVERLAYS || !dc || !dst) return ERR_INVALID_PARAMETER;
  if (!bitmap->overlays || !isAllocated(bitmap->overlays->slots[index].bitmap)) return ERR_NO_OVERLAY;
  OverlaySlot& slot = bitmap->overlays->slots[index];

  RECT source = src ? *src : storedBoundsOf(*bitmap);
  RECT clip = srcClip ? *srcClip : source;
  int32_t code = dspMapSourceRects(bitmap, &source, &clip, &source, &clip);
  if (code == SUCCESS) code = mapIntoOverlay(slot, source);
  if (code == SUCCESS) code = mapIntoOverlay(slot, clip);
  if (code == SUCCESS) code = dspPrepareOverlayRegion(&slot);
  if (code != SUCCESS) return code;
  // Without a region the whole overlay would be painted, and it has no set pixel.
  if (!slot.bitmap->region) return SUCCESS;
  if (!slot.palette) slot.palette = imgCreatePaletteHandle(slot.colors, kOverlayColors);

  const SavedDc saved(dc);
  const bool follows = slot.flags & OVL_FOLLOW;
  if (!slot.palette || !saved || (!follows && !pinToDevice(dc, *bitmap, slot, dstClip))) return ERR_NO_MEMORY;
  // At a fractional scale the region's edge can take in a clear pixel, which must not show as a black fringe.
  imgSetPaletteHandleColors(slot.palette, 0, 1, &slot.colors[1]);
  const ScopeExit restoreBlack([&] { imgSetPaletteHandleColors(slot.palette, 0, 1, &slot.colors[0]); });
  SelectPalette(dc, slot.palette, TRUE);
  RealizePalette(dc);
  const ScopedDisplayMode mode(kModesOfOverlays, DISP_PALETTE_INDICES);
  return rgnPaintBitmap(dc, slot.bitmap, &source, &clip, dst, follows ? dstClip : nullptr, rop);
}

int32_t WINAPI dspPaintOverlays(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, const RECT* dst,
                                const RECT* dstClip, uint32_t rop) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  if (!bitmap->overlays) return SUCCESS;
  for (int32_t index = 0; index < MAX_OVERLAYS; ++index) {
    if (!(bitmap->overlays->slots[index].flags & OVL_SHOWN)) continue;
    const int32_t code = dspPaintOverlay(dc, bitmap, index, src, srcClip, dst, dstClip, rop);
    if (code != SUCCESS && code != ERR_NO_OVERLAY) return code;
  }
  return SUCCESS;
}

}  // namespace vexo
