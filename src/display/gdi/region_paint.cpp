/*
 * Paints bitmaps only where their region allows, and draws the region's striped outline and its
 * filled shape. The two painters scale the region to the destination as a GDI region, set it as
 * the DC's clip, run the ordinary paint and let SavedDc put the old clip back. A handle cached by
 * a bitmap is shared, so HeldHrgn tracks who owns it, and code that would move one copies it
 * first.
 */
#include "display/gdi/region_paint.h"

#include <array>

#include "display/gdi/dc_state.h"
#include "display/gdi/paint.h"
#include "display/rectangles.h"
#include "geometry/perspective.h"
#include "geometry/region/gdi_output.h"
#include "geometry/region/mapping.h"
#include "geometry/region/motion.h"

namespace vexo {
namespace {

using OwnedBrush = Owned<HBRUSH, platform::deleteGdiObject>;

// A GDI region that is either a bitmap's cached one, which must stay as it is, or the holder's own.
struct HeldHrgn {
  HRGN handle = nullptr;
  OwnedHrgn owned;

  bool take(HRGN region) {
    owned.reset(region);
    handle = region;
    return region != nullptr;
  }

  bool makeOwn() { return owned || take(rgnCopyGdiRegion(handle)); }

  // For a paint that shows nothing.
  int32_t takeEmpty() { return take(CreateRectRgn(0, 0, 0, 0)) ? SUCCESS : ERR_NO_MEMORY; }
};

int32_t getHrgn(BitmapDesc& bitmap, const RegionTransform* transform, HeldHrgn& out) {
  uint32_t mustDelete = 0;
  const int32_t code = rgnGetHrgn(&bitmap, transform, &out.handle, &mustDelete);
  // Without mustDelete the handle is the bitmap's cached one, and owning it here would delete it
  // under the bitmap.
  if (code == SUCCESS && mustDelete) out.owned.reset(out.handle);
  return code;
}

// Where the region falls when the whole bitmap is shown in `dst`.
int32_t rgnGetDeviceHrgn(BitmapDesc& bitmap, const RECT& dst, HeldHrgn& out) {
  // Each axis scales by a fraction: a bitmap shown 200 wide in a 100-wide dst gives 100/200, and
  // dst.left shifts the result.
  const RegionTransform transform{.xNum = static_cast<int32_t>(widthOf(dst)),
                                  .xDen = shownWidth(bitmap),
                                  .yNum = static_cast<int32_t>(heightOf(dst)),
                                  .yDen = shownHeight(bitmap),
                                  .xOffset = dst.left,
                                  .yOffset = dst.top};
  return getHrgn(bitmap, &transform, out);
}

// The same when only `src` is. That is taken as a bitmap of its own, with a moved copy of the region.
int32_t rgnGetPaintHrgn(BitmapDesc& bitmap, const RECT* src, const RECT& dst, HeldHrgn& out) {
  const RECT whole = storedBoundsOf(bitmap);
  if (!src) src = &whole;
  if (dspIsRectEmpty(src) || dspIsRectEmpty(&dst)) return out.takeEmpty();
  if (longestSideOf(*src, dst) > INT32_MAX) return ERR_INVALID_PARAMETER;
  if (EqualRect(src, &whole)) return rgnGetDeviceHrgn(bitmap, dst, out);

  BitmapDesc window = bitmap;
  window.width = static_cast<int32_t>(widthOf(*src));
  window.height = static_cast<int32_t>(heightOf(*src));
  // The copied descriptor still points at the bitmap's region; clearing that keeps the guard below
  // from freeing it.
  window.region = nullptr;
  const ScopeExit freeCopy([&] { imgFreeBitmapRegion(window.region); });
  const RECT origin = movedBy({}, -int64_t{src->left}, -int64_t{src->top});
  if (const int32_t code = rgnCopyToBitmap(&window, &bitmap, origin.left, origin.top); code != SUCCESS) return code;
  // No part of the region falls in src, so nothing may be shown. A null region would otherwise
  // mean no limit.
  if (bitmap.region && !window.region) return out.takeEmpty();
  if (const int32_t code = rgnGetDeviceHrgn(window, dst, out); code != SUCCESS) return code;
  // The handle may be cached in the window's region, which freeCopy releases on return, so the
  // caller must get its own.
  return out.makeOwn() ? SUCCESS : ERR_NO_MEMORY;
}

bool narrowClip(HDC dc, HeldHrgn& region) {
  POINT origin{};
  GetViewportOrgEx(dc, &origin);
  // Clip regions are in device units and ignore the viewport origin, so an origin of (10, 20) has
  // to be added by hand, on a copy.
  if (origin.x != 0 || origin.y != 0) {
    if (!region.makeOwn()) return false;
    OffsetRgn(region.handle, origin.x, origin.y);
  }
  return ExtSelectClipRgn(dc, region.handle, RGN_AND) != ERROR;
}

bool replaceClip(HDC dc, HeldHrgn& region) { return SelectClipRgn(dc, region.handle) != ERROR; }

template <class Paint>
int32_t paintThroughRegion(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* dst,
                           bool (*setClip)(HDC, HeldHrgn&), Paint paint) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  if (!dst || !dc) return ERR_INVALID_PARAMETER;
  HeldHrgn region;
  // The region is found before the DC is saved, so a failure here leaves the DC untouched. The
  // paint runs inside the return expression, while the clip is still in force.
  if (const int32_t code = rgnGetPaintHrgn(*bitmap, src, *dst, region); code != SUCCESS) return code;
  const SavedDc saved(dc);
  return saved && setClip(dc, region) ? paint() : ERR_NO_MEMORY;
}

// Diagonal stripes four pixels wide, moved down by `phase` rows.
OwnedBrush stripeBrush(int32_t phase) {
  constexpr std::array<uint8_t, 8> kStripes = {0x1E, 0x3C, 0x78, 0xF0, 0xE1, 0xC3, 0x87, 0x0F};
  constexpr int kSide = kStripes.size();
  std::array<WORD, kSide> rows{};
  // Unsigned arithmetic wraps, so phase 1 gives row 0 the last stripe row, 7, and negative phases
  // work too because 8 divides 2^32.
  for (uint32_t row = 0; row < rows.size(); ++row) rows[row] = kStripes[(row - static_cast<uint32_t>(phase)) % kSide];
  const Owned<HBITMAP, platform::deleteGdiObject> pattern(CreateBitmap(kSide, kSide, 1, 1, rows.data()));
  return OwnedBrush(pattern ? CreatePatternBrush(pattern.get()) : nullptr);
}

OwnedHrgn movedCopy(HRGN region, int dx, int dy) {
  OwnedHrgn copy(rgnCopyGdiRegion(region));
  if (copy) OffsetRgn(copy.get(), dx, dy);
  return copy;
}

// The frame is the pixels that lack one of their two neighbours on a diagonal. Odd phases take the other diagonal.
void rgnPaintFrameRgn(HDC dc, HRGN region, HBRUSH brush, bool odd) {
  const int dx = odd ? 1 : -1;
  const OwnedHrgn inner = movedCopy(region, dx, 1);
  const OwnedHrgn frame = movedCopy(region, -dx, -1);
  if (!inner || !frame) return;
  // A pixel in both shifted copies has both its diagonal neighbours in the region; taking those
  // from the region leaves the frame. A 3 by 3 square loses only its centre.
  CombineRgn(inner.get(), inner.get(), frame.get(), RGN_AND);
  CombineRgn(frame.get(), region, inner.get(), RGN_DIFF);
  const SelectedObject selected(dc, brush);
  PaintRgn(dc, frame.get());
}

}  // namespace

int32_t WINAPI rgnPaintBitmap(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, const RECT* dst,
                              const RECT* dstClip, uint32_t rop) {
  // Narrowing keeps a clip that the caller has set, as the overlay painter does before it comes
  // here.
  return paintThroughRegion(dc, bitmap, src, dst, narrowClip,
                            [&] { return dspPaintBitmap(dc, bitmap, src, srcClip, dst, dstClip, rop); });
}

int32_t WINAPI rgnPaintRowBuffer(HDC dc, BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, const RECT* dst,
                                 const RECT* dstClip, uint32_t rop, const void* rows, int32_t firstRow,
                                 int32_t rowCount) {
  return paintThroughRegion(dc, bitmap, src, dst, replaceClip, [&] {
    return dspPaintRowBuffer(dc, bitmap, src, srcClip, dst, dstClip, rop, rows, firstRow, rowCount);
  });
}

int32_t WINAPI rgnDrawFrame(HDC dc, BitmapDesc* bitmap, const RegionTransform* transform, int32_t phase) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  HeldHrgn region;
  if (getHrgn(*bitmap, transform, region) != SUCCESS) return SUCCESS;
  // A one-bit pattern brush takes its two colours from the DC's text and background colours, so
  // the caller chooses them there.
  if (const OwnedBrush brush = stripeBrush(phase)) rgnPaintFrameRgn(dc, region.handle, brush.get(), phase & 1);
  return SUCCESS;
}

int32_t WINAPI rgnFillThroughMask(HDC dc, BitmapDesc* bitmap, const RegionTransform* transform, COLORREF color) {
  constexpr DWORD kXorBrushThroughSource = 0x006A01E9;
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  BitmapRegion* region = bitmap->region;
  if (!region) return SUCCESS;
  const bool cached = region->maskCache && rgnIsMaskCacheValid(region, bitmap, transform);
  if (!cached && rgnBuildMaskCache(bitmap, transform) != SUCCESS) return SUCCESS;
  RECT place = region->bounds;
  if (!region->maskCache || rgnMapRectToTransform(bitmap, transform, &place) != SUCCESS) return SUCCESS;

  const Owned<HDC, DeleteDC> maskDc(CreateCompatibleDC(dc));
  const OwnedBrush brush(CreateSolidBrush(color));
  if (!maskDc || !brush) return SUCCESS;
  // Declared after the DC and the brush, these are destroyed first, so both objects are deselected
  // before anything is deleted.
  const SelectedObject selectedMask(maskDc.get(), region->maskCache);
  const SelectedObject selectedBrush(dc, brush.get());
  // BitBlt turns the set bits of a one-bit source into the background colour. White has every bit
  // set, so the brush colour goes through whole, and XOR lets a second identical call undo the
  // first.
  SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, place.left, place.top, place.right - place.left, place.bottom - place.top, maskDc.get(), 0, 0,
         kXorBrushThroughSource);
  return SUCCESS;
}

}  // namespace vexo
