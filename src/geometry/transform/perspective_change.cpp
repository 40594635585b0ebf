/*
 * Reorders stored pixels so that the same picture is held in another view perspective. The change
 * is first expressed as an optional flip and a turn in degrees, which are then carried out
 * together on the stored data, and the new perspective is recorded last. With a separate
 * destination the same conversion runs on a clone, which is handed over only once it has
 * succeeded.
 */
#include "geometry/transform/perspective_change.h"

#include <utility>

#include "geometry/angles.h"
#include "geometry/transform/reorder.h"
#include "kernel/base/progress.h"
#include "platform/guard.h"

namespace vexo {
namespace {

using geometry::Reversal;

// The flip and the turn are made in one pass, so that no failure comes between them.
int32_t reorder(BitmapDesc& bitmap, bool flip, int32_t angle) {
  if (angle == 0) return flip ? reverseStored(bitmap, Reversal::rowOrder) : SUCCESS;
  // A half turn reverses both the rows and their order. A flip before it reverses the order once
  // more, which cancels out and leaves only each row to reverse.
  if (angle == kHalfTurn) return reverseStored(bitmap, flip ? Reversal::eachRow : Reversal::both);
  return geometry::turnStored(bitmap, {.clockwise = angle == kQuarterTurn, .flipFirst = flip});
}

int32_t convertInPlace(BitmapDesc& bitmap, uint32_t perspective) {
  uint32_t flip = 0;
  uint32_t degrees = 0;
  int32_t code = geoGetPerspectiveChange(bitmap.viewPerspective, perspective, &flip, &degrees);
  if (code != SUCCESS) return code;
  const StatusPause pause;
  code = guarded([&] { return reorder(bitmap, flip != 0, static_cast<int32_t>(degrees) * kAngleUnitsPerDegree); });
  // Set only after the pixels are reordered, so that after a failure the descriptor still
  // describes the old layout.
  if (code == SUCCESS) bitmap.viewPerspective = perspective;
  return code;
}

}  // namespace

int32_t WINAPI geoChangePerspective(BitmapDesc* destination, BitmapDesc* source, uint32_t structSize,
                                    uint32_t perspective, uint32_t cloneFlags) {
  if (!source || !isValidPerspective(perspective)) return ERR_INVALID_PARAMETER;
  int32_t code = checkAllocated(source);
  if (code != SUCCESS) return code;
  if (!destination || destination == source) return convertInPlace(*source, perspective);

  OwnedBitmap copy(cloneFlags);
  code = geoCloneBitmapDesc(copy.get(), source, structSize, source->width, source->height, source->bitsPerPixel,
                            cloneFlags);
  if (code == SUCCESS) code = geoCopyBitmapPixels(copy.get(), source);
  if (code != SUCCESS) return code;
  // Without CLONE_REGION the copy points to the source's own region. It is taken off during the
  // conversion, because the region hooks would otherwise rearrange it although the source's pixels
  // stay as they are.
  BitmapRegion* const shared = cloneFlags & CLONE_REGION ? nullptr : std::exchange(copy->region, nullptr);
  code = convertInPlace(*copy, perspective);
  if (shared) copy->region = shared;
  if (code == SUCCESS) *destination = copy.release();
  return code;
}

int32_t WINAPI geoConvertPerspective(BitmapDesc* destination, BitmapDesc* source, uint32_t structSize,
                                     uint32_t perspective) {
  if (const int32_t code = checkAllocated(source, ERR_INVALID_PARAMETER); code != SUCCESS) return code;
  if (destination && structSize != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
  return geoChangePerspective(destination, source, structSize, perspective, CLONE_ALL);
}

}  // namespace vexo
