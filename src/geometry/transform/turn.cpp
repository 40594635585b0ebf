/*
 * Turns bitmaps by quarter and half turns, either within one descriptor or from a source into a
 * ready target. The first kind hands geometry::changeWithOverlays two steps, one for the overlays
 * and one for the stored pixels. The second kind compares the two bitmaps and then moves pixels
 * alone, inside guarded. Directions arrive as shown, and shownTurn fits them to the way the rows
 * are stored.
 */
#include "geometry/transform/turn.h"

#include "geometry/angles.h"
#include "geometry/transform/draft.h"
#include "geometry/transform/follow.h"
#include "geometry/transform/reorder.h"
#include "kernel/storage/bands.h"
#include "platform/guard.h"

namespace vexo {
namespace {

using geometry::shownTurn;

// checkAllocated runs only on a descriptor that has passed checkDescriptor.
int32_t checkTurnable(const BitmapDesc* bitmap) {
  const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP);
  return code == SUCCESS ? checkAllocated(bitmap) : code;
}

int32_t checkTurnTarget(const BitmapDesc* source, const BitmapDesc* target) {
  for (const BitmapDesc* bitmap : {source, target}) {
    if (const int32_t code = checkTurnable(bitmap); code != SUCCESS) return code;
  }
  // A 300 by 200 source needs a 200 by 300 target of the same depth. It cannot be its own target,
  // since its pixels are still being read while the target is written.
  const bool fits = target != source && target->width == source->height && target->height == source->width &&
                    target->bitsPerPixel == source->bitsPerPixel;
  return fits ? SUCCESS : ERR_INVALID_PARAMETER;
}

int32_t turnOverlays(OverlayBlock* overlays, const BitmapDesc& bitmap, int32_t angle) {
  const float x = static_cast<float>(shownWidth(bitmap)) / 2;
  const float y = static_cast<float>(shownHeight(bitmap)) / 2;
  // The sides change places in a quarter turn, so the centre (150, 100) of a picture shown 300 by
  // 200 becomes (100, 150); a half turn keeps it.
  return angle == kHalfTurn ? geoRotateOverlays(overlays, angle, x, y, x, y)
                            : geoRotateOverlays(overlays, angle, x, y, y, x);
}

}  // namespace

int32_t WINAPI geoTurnBitmap90(BitmapDesc* bitmap, BOOL clockwise, uint32_t percentStart, uint32_t percentEnd) {
  if (const int32_t code = checkTurnable(bitmap); code != SUCCESS) return code;
  const int32_t angle = clockwise ? kQuarterTurn : kThreeQuarterTurn;
  return geometry::changeWithOverlays(
      *bitmap, [&](OverlayBlock* overlays) { return turnOverlays(overlays, *bitmap, angle); },
      [&] {
        return turnStored(*bitmap, shownTurn(*bitmap, clockwise), {percentStart, percentEnd});
      });
}

int32_t WINAPI geoTurnBitmap180(BitmapDesc* bitmap, uint32_t percentStart, uint32_t percentEnd) {
  if (const int32_t code = checkTurnable(bitmap); code != SUCCESS) return code;
  return geometry::changeWithOverlays(
      *bitmap, [&](OverlayBlock* overlays) { return turnOverlays(overlays, *bitmap, kHalfTurn); },
      [&] {
        // Reversing both directions gives the same half turn in every perspective, so shownTurn is
        // not needed.
        return reverseStored(*bitmap, geometry::Reversal::both, {percentStart, percentEnd});
      });
}

int32_t WINAPI geoTurnRunLengthBitmap90(const BitmapDesc* source, BitmapDesc* target, BOOL clockwise,
                                        uint32_t percentStart, uint32_t percentEnd) {
  if (const int32_t code = checkTurnTarget(source, target); code != SUCCESS) return code;
  // The flag survives only if both bitmaps carry it.
  if (!(source->flags & target->flags & BMF_COMPRESSED)) return ERR_INVALID_PARAMETER;
  return guarded([&] { return turnRuns(*source, *target, shownTurn(*source, clockwise), {percentStart, percentEnd}); });
}

int32_t WINAPI geoTurnBandedBitmap90(const BitmapDesc* source, BitmapDesc* target, BOOL clockwise,
                                     uint32_t percentStart, uint32_t percentEnd) {
  if (const int32_t code = checkTurnTarget(source, target); code != SUCCESS) return code;
  return guarded([&] {
    return turnByStrips(*source, *target, shownTurn(*source, clockwise), kBandRows, {percentStart, percentEnd});
  });
}

}  // namespace vexo
