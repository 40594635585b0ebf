/*
 * Carries regions and rectangles between a bitmap's stored coordinates and a caller's, and scales
 * regions by fractions. The mapping functions check the transform first, then chain the change of
 * perspective, the scaling and the offset, and stop at the first step that fails. Regions are
 * rebuilt row by row while rectangles are mapped edge by edge, but both round through rgnMulDiv by
 * the same rules, so their edges agree.
 */
#include "geometry/region/mapping.h"

#include "geometry/angles.h"
#include "geometry/arithmetic.h"
#include "geometry/perspective.h"
#include "geometry/region/builder.h"
#include "geometry/region/motion.h"

namespace vexo {
namespace {

struct Layout {
  uint32_t perspective;
  int32_t width;
  int32_t height;
};

// A bitmap stored as 640 by 480 measures 480 by 640 when exactly one of the two perspectives is
// transposed, and 640 by 480 otherwise.
Layout layoutIn(const BitmapDesc& bitmap, uint32_t perspective) {
  if (isTransposed(perspective) == isTransposed(bitmap.viewPerspective)) {
    return {perspective, bitmap.width, bitmap.height};
  }
  return {perspective, bitmap.height, bitmap.width};
}

int32_t changePerspective(BitmapRegion* region, const BitmapDesc& bitmap, uint32_t from, uint32_t to) {
  const Layout source = layoutIn(bitmap, from);
  const Layout target = layoutIn(bitmap, to);
  uint32_t flip = 0;
  uint32_t degrees = 0;
  int32_t code = geoGetPerspectiveChange(source.perspective, target.perspective, &flip, &degrees);
  // The flip comes before the turn and uses the source's height, because the region still lies in
  // the source layout. The turn then brings it to the target's size.
  if (code == SUCCESS && flip) code = rgnMirrorRecordTopBottom(region, source.height);
  if (code != SUCCESS) return code;
  const auto angle = static_cast<int32_t>(degrees * kAngleUnitsPerDegree);
  return rgnTurnRecord(region, source.width, source.height, target.width, target.height, angle);
}

// Zero denominators are refused here, before any scaling divides by them. A null transform passes,
// and the callers return at once for it.
int32_t checkMapping(const BitmapDesc* bitmap, const RegionTransform* transform, const void* mapped) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  const bool valid =
      !transform || (isValidPerspective(transform->viewPerspective) && transform->xDen != 0 && transform->yDen != 0);
  return mapped && valid ? SUCCESS : ERR_INVALID_PARAMETER;
}

// Columns round up in both directions of mapping, but outward the rows do so just in these cases.
// Half of row 5 is 3 when rounded up and 2 otherwise.
bool roundsUpY(const BitmapDesc& bitmap, const RegionTransform& transform) {
  return transform.viewPerspective == PERSP_BOTTOM_LEFT ||
         (transform.viewPerspective == PERSP_TOP_LEFT && bitmap.viewPerspective == PERSP_RIGHT_TOP);
}

}  // namespace

int32_t WINAPI rgnMapFromTransform(const BitmapDesc* bitmap, const RegionTransform* transform, BitmapRegion* region) {
  int32_t code = checkMapping(bitmap, transform, region);
  if (code != SUCCESS || !transform) return code;
  code = rgnOffset(region, transform->xOffset, transform->yOffset);
  if (code == SUCCESS) code = rgnScale(region, transform->xNum, transform->xDen, transform->yNum, transform->yDen);
  // The perspective comes last because it mirrors and turns within the bitmap's own size, which
  // the region has once offset and scale are applied.
  if (code == SUCCESS) code = changePerspective(region, *bitmap, transform->viewPerspective, bitmap->viewPerspective);
  return code;
}

int32_t WINAPI rgnMapToTransform(const BitmapDesc* bitmap, const RegionTransform* transform, BitmapRegion* region) {
  int32_t code = checkMapping(bitmap, transform, region);
  if (code != SUCCESS || !transform) return code;
  const RegionTransform& t = *transform;
  code = changePerspective(region, *bitmap, bitmap->viewPerspective, t.viewPerspective);
  if (code == SUCCESS) code = rgnScaleRounded(region, t.xNum, t.xDen, t.yNum, t.yDen, roundsUpY(*bitmap, t));
  if (code == SUCCESS) code = rgnOffset(region, t.xOffset, t.yOffset);
  return code;
}

int32_t WINAPI rgnMapRectToTransform(const BitmapDesc* bitmap, const RegionTransform* transform, RECT* rect) {
  int32_t code = checkMapping(bitmap, transform, rect);
  if (code != SUCCESS || !transform) return code;
  const RegionTransform& t = *transform;
  code = geoMapPerspectiveRect(bitmap->viewPerspective, bitmap->width, bitmap->height, t.viewPerspective, rect);
  if (code != SUCCESS) return code;
  const bool roundUpY = roundsUpY(*bitmap, t);
  // The sum is made in 64 bits and then held to 32, so an edge near the limit stays there instead
  // of wrapping round.
  const auto mapX = [&](int32_t x) { return saturated(int64_t{t.xOffset} + rgnMulDiv(x, t.xNum, t.xDen, true)); };
  const auto mapY = [&](int32_t y) { return saturated(int64_t{t.yOffset} + rgnMulDiv(y, t.yNum, t.yDen, roundUpY)); };
  *rect = {mapX(rect->left), mapY(rect->top), mapX(rect->right), mapY(rect->bottom)};
  return SUCCESS;
}

RegionTransform rgnTransformOrIdentity(const BitmapDesc& bitmap, const RegionTransform* transform) {
  return transform ? *transform : RegionTransform{.viewPerspective = static_cast<int32_t>(bitmap.viewPerspective)};
}

// Division cuts towards zero, so halving 7 gives 4 with `roundUp` and 3 without, while -7 gives -3
// either way.
int32_t rgnMulDiv(int32_t value, int32_t numerator, int32_t denominator, bool roundUp) {
  // With a negative denominator the rounding term would move zero: for -2 it gives (-2 - 1) / -2,
  // which is 1.
  if (value == 0) return 0;
  return saturated((int64_t{value} * numerator + (roundUp ? int64_t{denominator} - 1 : 0)) / denominator);
}

int32_t WINAPI rgnScale(BitmapRegion* region, int32_t xNum, int32_t xDen, int32_t yNum, int32_t yDen) {
  return rgnScaleRounded(region, xNum, xDen, yNum, yDen, TRUE);
}

int32_t WINAPI rgnScaleRounded(BitmapRegion* region, int32_t xNum, int32_t xDen, int32_t yNum, int32_t yDen,
                               BOOL roundUpY) {
  if (!region || xDen == 0 || yDen == 0) return ERR_INVALID_PARAMETER;
  if (xNum == xDen && yNum == yDen) return SUCCESS;
  const auto scaleX = [&](int32_t x) { return rgnMulDiv(x, xNum, xDen, true); };
  const auto scaleY = [&](int32_t y) { return rgnMulDiv(y, yNum, yDen, roundUpY); };
  const RECT& old = region->bounds;
  const RECT scaled{scaleX(old.left), scaleY(old.top), scaleX(old.right), scaleY(old.bottom)};
  // A region can shrink to nothing: at an eighth, the edges 5 and 7 both become 1.
  if (isEmptyRect(scaled)) return rgnClear(region);

  // Kept between calls, as the new rows come in ascending order. It moves on to the source row
  // whose scaled span holds the new row: doubled, source row 3 serves rows 6 and 7. Halved with
  // rounding up, source row 1 spans 1 to 1 and is passed over.
  int32_t sourceRow = old.top;
  return region::rebuildRegion(*region, scaled.top, scaled.bottom, [&](region::RegionBuilder& builder, int32_t row) {
    while (scaleY(sourceRow + 1) <= row) ++sourceRow;
    for (const RegionRun run : runsOf(*region, sourceRow)) {
      rgnBuilderAddRun(builder, scaleX(run.start), scaleX(run.end));
    }
    return SUCCESS;
  });
}

int32_t WINAPI rgnScaleToSize(BitmapDesc* bitmap, int32_t width, int32_t height) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  // The new size is the numerator and the old one the denominator: from 200 wide to 100, an edge
  // at 50 goes to 25.
  return bitmap->region ? rgnScale(bitmap->region, width, bitmap->width, height, bitmap->height) : SUCCESS;
}

}  // namespace vexo
