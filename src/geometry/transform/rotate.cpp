/*
 * Turns a bitmap together with its region and overlays. geoRotateBitmapEx has planRotation work
 * out a Plan: the angle in stored rows, the size of the result and the point to turn about. An
 * exact plan moves whole pixels in turnExactly, and any other goes to resample, which fills a new
 * bitmap by walking back over the source. Overlays are placed as shown, so rotateOverlays takes
 * the caller's angle and uses the plan for the position.
 */
#include "geometry/transform/rotate.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "geometry/angles.h"
#include "geometry/transform/draft.h"
#include "geometry/transform/follow.h"
#include "geometry/transform/reorder.h"
#include "geometry/transform/rotated_pixels.h"
#include "kernel/base/progress.h"
#include "kernel/descriptor/region.h"

namespace vexo {
namespace {

using geometry::Percents;

// A side takes in its last pixel when four tenths of that are covered.
constexpr float kSideMargin = 0.6F;

// A rotation as it acts on the stored data. They come out top-left, or bottom-left if they are a mirror image.
struct Plan {
  uint32_t perspective;
  int32_t angle;  // counter-clockwise, with row 0 at the top
  bool exact;     // a right angle that moves every pixel onto one of the result
  int32_t width;
  int32_t height;
  FloatPoint centre;
  // Where the centre lands in the result. Both are measured from the outer corner of pixel (0, 0).
  FloatPoint newCentre;
};

FloatPoint middleOf(int32_t width, int32_t height) {
  return {static_cast<float>(width) / 2, static_cast<float>(height) / 2};
}

// Merges the turn that brings the stored picture upright with the one asked for, so that pixels
// move once. In a mirrored picture, clockwise as shown is counter-clockwise in the stored rows,
// hence the change of sign.
Plan foldPerspective(const BitmapDesc& bitmap, int32_t angle) {
  const bool mirrored = isMirrored(bitmap.viewPerspective);
  const uint32_t upright = mirrored ? PERSP_BOTTOM_LEFT : PERSP_TOP_LEFT;
  uint32_t flip = 0;
  uint32_t degrees = 0;
  const bool known = geoGetPerspectiveChange(bitmap.viewPerspective, upright, &flip, &degrees) == SUCCESS;
  const int64_t clockwise = int64_t{degrees} * kAngleUnitsPerDegree + (mirrored ? -int64_t{angle} : angle);
  return {.perspective = known ? upright : bitmap.viewPerspective, .angle = reducedAngle(-clockwise)};
}

// Nothing for a centre so far away that the sums lose the picture.
std::optional<Plan> planRotation(const BitmapDesc& bitmap, int32_t angle, uint32_t flags, FloatPoint givenCentre) {
  Plan plan = foldPerspective(bitmap, angle);
  const bool hasCentre = flags & ROTATE_GIVEN_CENTRE;
  const bool fits = hasCentre || (flags & ROTATE_FIT_IMAGE);
  // The caller's angle is tested, because the size is set as shown. Without fitting, a 300 by 200
  // picture keeps that shape, so a quarter turn is resampled and a half turn is exact. The plan's
  // angle may differ, as the perspective can add a turn.
  plan.exact = !hasCentre && angle % (fits || bitmap.width == bitmap.height ? kQuarterTurn : kHalfTurn) == 0;
  plan.centre = hasCentre ? givenCentre : middleOf(bitmap.width, bitmap.height);
  if (!fits) {
    plan.width = shownWidth(bitmap);
    plan.height = shownHeight(bitmap);
    plan.newCentre = middleOf(plan.width, plan.height);
    return plan;
  }
  FloatBounds bounds{};
  geoGetRotatedRectBounds(0, 0, bitmap.width, bitmap.height, plan.centre.x, plan.centre.y, plan.angle, &bounds);
  const double width = bounds.right - bounds.left + kSideMargin;
  const double height = bounds.bottom - bounds.top + kSideMargin;
  // A NaN fails both comparisons and is refused too. The upper limit keeps the casts below in
  // range.
  const auto isSide = [](double side) { return side >= 1 && side <= INT32_MAX; };
  if (!isSide(width) || !isSide(height)) return std::nullopt;
  // The cast cuts the fraction: 100 by 100 at 45 degrees spans about 141.42, which makes 142.02
  // and so 142.
  plan.width = static_cast<int32_t>(width);
  plan.height = static_cast<int32_t>(height);
  plan.newCentre = {plan.centre.x - bounds.left, plan.centre.y - bounds.top};
  return plan;
}

// Changes a distance from the outer edge of pixel 0 into fixed point from its centre, half a pixel
// less: 2.75 becomes 2.25 pixels, and -0.25 becomes -0.75. Whole pixels are multiplied as 64-bit
// integers, so that only the fraction goes through 32 bits.
geometry::Coordinate coordinateOf(float fromEdge) {
  const float pixel = std::floor(fromEdge);
  return {static_cast<int64_t>(pixel) * kFixedOne + static_cast<int32_t>((fromEdge - pixel - 0.5F) * kFixedOne)};
}

// The centre of the result's first pixel, turned back.
geometry::Walk firstWalk(const Plan& plan) {
  FloatPoint point{0.5F - plan.newCentre.x, 0.5F - plan.newCentre.y};
  geoRotatePoint(&point, 0, 0, -plan.angle);
  // The angle is not negated here: a Walk steps by (cosine, sine) along a row, with y running
  // down, which already is the turn back.
  return {coordinateOf(point.x + plan.centre.x), coordinateOf(point.y + plan.centre.y), geoCosine(plan.angle),
          geoSine(plan.angle)};
}

// The pixels along a side of the turned picture, over the inches that they make up.
void turnResolution(BitmapDesc& result, const BitmapDesc& source, int32_t angle) {
  if (source.xResolution <= 0 || source.yResolution <= 0) return;
  // The scale of sine and cosine cancels out. For 200 by 100 pixels at 300 and 150 per inch, 45
  // degrees gives about 212 pixels over 0.943 inches, so 225 both ways.
  const auto resolution = [&](double ofWidth, double ofHeight) {
    const double across = source.width * ofWidth;
    const double down = source.height * ofHeight;
    return static_cast<int32_t>(
        std::lround((across + down) / (across / source.xResolution + down / source.yResolution)));
  };
  const double sine = std::abs(geoSine(angle));
  const double cosine = std::abs(geoCosine(angle));
  result.xResolution = resolution(cosine, sine);
  result.yResolution = resolution(sine, cosine);
}

// Builds the result apart from the bitmap and swaps it in last, so an error on the way leaves the
// bitmap as it was.
int32_t resample(BitmapDesc& bitmap, const Plan& plan, uint32_t flags, uint32_t fillColor, Percents percents) {
  OwnedBitmap result(CLONE_ALLOCATE);
  int32_t code = geoCloneBitmapDesc(result.get(), &bitmap, sizeof bitmap, plan.width, plan.height, bitmap.bitsPerPixel,
                                    CLONE_ALLOCATE);
  if (code != SUCCESS) return code;
  result->viewPerspective = plan.perspective;
  turnResolution(*result, bitmap, plan.angle);
  code = rotatePixels(bitmap, *result, firstWalk(plan), flags, fillColor, percents);
  if (code != SUCCESS) return code;
  const int32_t clockwiseAsShown = isMirrored(plan.perspective) ? plan.angle : -plan.angle;
  code = geometry::callHook(regionHooks().rotate, result.get(), bitmap.width, bitmap.height, clockwiseAsShown);
  if (code == SUCCESS) result.replace(bitmap);
  return code;
}

// The angle is the plan's, counter-clockwise and a right angle. Three quarters of a turn that way
// are one quarter clockwise, and a single quarter is what remains for the last line.
int32_t turnExactly(BitmapDesc& bitmap, int32_t angle, Percents percents) {
  if (angle == 0) return Progress(1, percents.first, percents.last).run([](uint32_t) { return SUCCESS; });
  if (angle == kHalfTurn) return reverseStored(bitmap, geometry::Reversal::both, percents);
  return turnStored(bitmap, {.clockwise = angle == kThreeQuarterTurn}, percents);
}

// Where the middle of the stored picture goes. At a right angle the pixels land whole, and the middle with them.
FloatPoint turnedMiddle(const BitmapDesc& bitmap, const Plan& plan) {
  if (plan.angle % kQuarterTurn == 0) {
    // A quarter turn swaps the sides, so 300 by 200 counts as 200 by 300 below.
    const int32_t clockwise = reducedAngle(-int64_t{plan.angle});
    const bool across = clockwise % kHalfTurn != 0;
    const int32_t width = across ? bitmap.height : bitmap.width;
    const int32_t height = across ? bitmap.width : bitmap.height;
    const POINT offset = centredTurnOffset(width, height, plan.width, plan.height, clockwise);
    const FloatPoint middle = middleOf(width, height);
    return {static_cast<float>(offset.x) + middle.x, static_cast<float>(offset.y) + middle.y};
  }
  FloatPoint after = middleOf(bitmap.width, bitmap.height);
  geoRotatePoint(&after, plan.centre.x, plan.centre.y, plan.angle);
  return {after.x - plan.centre.x + plan.newCentre.x, after.y - plan.centre.y + plan.newCentre.y};
}

// They turn about the middle of the picture, and go where that goes.
int32_t rotateOverlays(OverlayBlock* overlays, const BitmapDesc& bitmap, int32_t angle, const Plan& plan) {
  // A whole turn changes nothing as shown, even if the stored pixels are turned upright.
  if (angle % kFullTurn == 0) return SUCCESS;
  FloatPoint after = turnedMiddle(bitmap, plan);
  // Rows of a bottom-left result are stored upward: in a height of 200, a y of 50 is shown at 150.
  if (isMirrored(plan.perspective)) after.y = static_cast<float>(plan.height) - after.y;
  const FloatPoint before = middleOf(shownWidth(bitmap), shownHeight(bitmap));
  return geoRotateOverlays(overlays, angle, before.x, before.y, after.x, after.y);
}

}  // namespace

int32_t WINAPI geoRotateBitmapEx(BitmapDesc* bitmap, int32_t angle, uint32_t flags, uint32_t fillColor,
                                 uint32_t percentStart, uint32_t percentEnd, float centreX, float centreY) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  const std::optional<Plan> plan = planRotation(*bitmap, angle, flags, {centreX, centreY});
  if (!plan) return ERR_INVALID_PARAMETER;
  const Percents percents{percentStart, percentEnd};
  // rotateOverlays needs the bitmap with its old size and perspective, since the plan holds just
  // the new ones.
  const int32_t code = geometry::changeWithOverlays(
      *bitmap, [&](OverlayBlock* overlays) { return rotateOverlays(overlays, *bitmap, angle, *plan); },
      [&] {
        return plan->exact ? turnExactly(*bitmap, plan->angle, percents)
                           : resample(*bitmap, *plan, flags, fillColor, percents);
      });
  if (code == SUCCESS) bitmap->viewPerspective = plan->perspective;
  return code;
}

int32_t WINAPI geoRotateBitmap(BitmapDesc* bitmap, int32_t angle, uint32_t flags, uint32_t fillColor) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  // The centre is read only if the flags contain ROTATE_GIVEN_CENTRE, and is then the stored
  // corner (0, 0).
  return geoRotateBitmapEx(bitmap, angle, flags, fillColor, 0, 100, 0, 0);
}

}  // namespace vexo
