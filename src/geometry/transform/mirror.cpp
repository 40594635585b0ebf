/*
 * Turns a bitmap over by reversing its stored rows, their order, or both. The calls that work on
 * the shown picture choose between the two row calls by the perspective and take the overlays
 * along. The row calls check the bitmap and hand it to the shared reversal code, which also brings
 * the region along.
 */
#include "geometry/transform/mirror.h"

#include "geometry/transform/draft.h"
#include "geometry/transform/follow.h"
#include "geometry/transform/reorder.h"
#include "platform/guard.h"

namespace vexo {

using geometry::Reversal;

int32_t WINAPI geoMirrorRows(BitmapDesc* bitmap) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  return guarded([&] { return reverseStored(*bitmap, Reversal::eachRow); });
}

int32_t WINAPI geoFlipRows(BitmapDesc* bitmap) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  return guarded([&] { return reverseStored(*bitmap, Reversal::rowOrder); });
}

int32_t WINAPI geoFlipBandedBitmap(BitmapDesc* bitmap, uint32_t percentStart, uint32_t percentEnd, BOOL mirrorRows) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  return guarded([&] { return geometry::reverseIntoNewStorage(*bitmap, mirrorRows, {percentStart, percentEnd}); });
}

int32_t WINAPI geoMirrorBitmap(BitmapDesc* bitmap) {
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  // In a transposed perspective a stored row is shown as a column, so left and right change places
  // when the order of the rows is reversed. The overlays are placed as shown, so they need the
  // shown width and not the stored one.
  return geometry::changeWithOverlays(
      *bitmap, [&](OverlayBlock* overlays) { return geoMirrorOverlays(overlays, shownWidth(*bitmap)); },
      [&] { return isTransposed(bitmap->viewPerspective) ? geoFlipRows(bitmap) : geoMirrorRows(bitmap); });
}

int32_t WINAPI geoFlipBitmap(BitmapDesc* bitmap) {
  if (const int32_t code = checkAllocated(bitmap, ERR_INVALID_PARAMETER); code != SUCCESS) return code;
  return geometry::changeWithOverlays(
      *bitmap, [&](OverlayBlock* overlays) { return geoFlipOverlays(overlays, shownHeight(*bitmap)); },
      [&] { return isTransposed(bitmap->viewPerspective) ? geoMirrorRows(bitmap) : geoFlipRows(bitmap); });
}

}  // namespace vexo
