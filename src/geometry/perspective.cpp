/*
 * Maps rectangles and points between the eight ways of viewing a stored bitmap, and changes which
 * one a descriptor names without moving a pixel. Any change of view comes down to an optional
 * reversal of the rows followed by zero to three clockwise quarter turns, which changeBetween
 * takes from a table. Points go through the rectangle functions as single pixels. Flipping,
 * mirroring and turning look up the new perspective in tables; the Bare functions do so without
 * checking the descriptor, and the others check it first and then call them.
 */
#include "geometry/perspective.h"

#include <array>
#include <utility>

namespace vexo {
namespace {

constexpr int32_t kRightAngle = 90;
constexpr int32_t kRightAngles = 4;

// Reverse the rows or not, then turn clockwise.
struct Change {
  bool flip;
  uint32_t quarters;
};

// These tables start at PERSP_TOP_LEFT.
using PerspectiveTable = std::array<uint8_t, PERSP_LEFT_BOTTOM>;
// The turns that follow the flip, if any, on the way from top-left. Entry 2 needs a flip and two
// turns, which together mirror the image.
constexpr PerspectiveTable kQuartersFromTopLeft = {0, 2, 2, 0, 1, 3, 3, 1};
constexpr PerspectiveTable kFlipped = {4, 3, 2, 1, 8, 7, 6, 5};
constexpr PerspectiveTable kMirrored = {2, 1, 4, 3, 6, 5, 8, 7};
// Four steps lead back to the start: 1, 6, 3, 8, 1 for the plain views and 2, 7, 4, 5, 2 for the
// mirrored.
constexpr PerspectiveTable kTurned = {6, 7, 8, 5, 2, 3, 4, 1};

// The perspective must be valid, as the index is not checked.
uint32_t entryFor(const PerspectiveTable& table, uint32_t perspective) { return table[perspective - PERSP_TOP_LEFT]; }

// Back to top-left and on from there. A turn that is moved past a flip changes its direction.
Change changeBetween(uint32_t from, uint32_t to) {
  const bool flip = isMirrored(from) != isMirrored(to);
  const uint32_t back = entryFor(kQuartersFromTopLeft, from);
  // From 6 to 3 there is no flip, and (2 + 4 - 3) % 4 = 3 turns. From 6 to 4 there is one, and the
  // 3 is added instead: (0 + 3) % 4 = 3.
  return {flip, (entryFor(kQuartersFromTopLeft, to) + (flip ? back : kRightAngles - back)) % kRightAngles};
}

// Coordinates wrap, as a caller's may lie anywhere.
LONG minus(LONG a, LONG b) { return static_cast<LONG>(int64_t{a} - b); }

RECT changed(RECT rect, LONG width, LONG height, Change change) {
  // Top and bottom trade places to keep the rectangle upright: in a height of 100, rows 10 to 30
  // become 70 to 90.
  if (change.flip) rect = {rect.left, minus(height, rect.bottom), rect.right, minus(height, rect.top)};
  for (uint32_t quarter = 0; quarter < change.quarters; ++quarter) {
    // One clockwise turn. In an image of 200 x 100, {10, 20, 50, 40} becomes {60, 10, 80, 50}.
    rect = {minus(height, rect.bottom), rect.left, minus(height, rect.top), rect.right};
    // The turned image is as high as the old one was wide, and the next turn measures from that
    // height.
    std::swap(width, height);
  }
  return rect;
}

int32_t mapPoint(decltype(geoRectToPerspective)& mapRect, const BitmapDesc* bitmap, uint32_t perspective, int32_t* x,
                 int32_t* y) {
  if (!x || !y) return ERR_INVALID_PARAMETER;
  // A point stands for a pixel one wide and one high. Flipped in a height of 100, y = 0 then gives
  // 99, where a bare coordinate would give 100. If the mapping fails, the rectangle is unchanged
  // and so is the point.
  RECT pixel{*x, *y, minus(*x, -1), minus(*y, -1)};
  const int32_t code = mapRect(bitmap, perspective, &pixel);
  *x = pixel.left;
  *y = pixel.top;
  return code;
}

int32_t exchangePerspective(BitmapDesc* bitmap, const PerspectiveTable& table) {
  if (!bitmap) return ERR_NOT_ALLOCATED;
  // A perspective that is not valid is left alone, and the call still succeeds.
  if (isValidPerspective(bitmap->viewPerspective)) bitmap->viewPerspective = entryFor(table, bitmap->viewPerspective);
  return SUCCESS;
}

}  // namespace

int32_t WINAPI geoGetPerspectiveChange(uint32_t fromPerspective, uint32_t toPerspective, uint32_t* flip,
                                       uint32_t* angle) {
  if (!flip || !angle || !isValidPerspective(fromPerspective) || !isValidPerspective(toPerspective)) {
    return ERR_INVALID_PARAMETER;
  }
  // The caller has to flip first and turn afterwards; the other order gives a different view for
  // 90 and 270 degrees.
  const Change change = changeBetween(fromPerspective, toPerspective);
  *flip = change.flip;
  *angle = change.quarters * kRightAngle;
  return SUCCESS;
}

int32_t WINAPI geoMapPerspectiveRect(uint32_t fromPerspective, int32_t width, int32_t height, uint32_t toPerspective,
                                     RECT* rect) {
  if (!rect || !isValidPerspective(fromPerspective) || !isValidPerspective(toPerspective)) return ERR_INVALID_PARAMETER;
  *rect = changed(*rect, width, height, changeBetween(fromPerspective, toPerspective));
  return SUCCESS;
}

int32_t WINAPI geoRectToPerspective(const BitmapDesc* bitmap, uint32_t perspective, RECT* rect) {
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  return geoMapPerspectiveRect(bitmap->viewPerspective, bitmap->width, bitmap->height, perspective, rect);
}

int32_t WINAPI geoRectFromPerspective(const BitmapDesc* bitmap, uint32_t perspective, RECT* rect) {
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  // The mapping wants the size as seen in the perspective that the rectangle comes from. A bitmap
  // stored as 200 x 100 with a transposed view is 100 x 200 when seen from top-left.
  const bool exchanged = isTransposed(perspective) != isTransposed(bitmap->viewPerspective);
  return geoMapPerspectiveRect(perspective, exchanged ? bitmap->height : bitmap->width,
                               exchanged ? bitmap->width : bitmap->height, bitmap->viewPerspective, rect);
}

int32_t WINAPI geoPointToPerspective(const BitmapDesc* bitmap, uint32_t perspective, int32_t* x, int32_t* y) {
  return mapPoint(geoRectToPerspective, bitmap, perspective, x, y);
}

int32_t WINAPI geoPointFromPerspective(const BitmapDesc* bitmap, uint32_t perspective, int32_t* x, int32_t* y) {
  return mapPoint(geoRectFromPerspective, bitmap, perspective, x, y);
}

int32_t WINAPI geoFlipPerspectiveBare(BitmapDesc* bitmap) { return exchangePerspective(bitmap, kFlipped); }

int32_t WINAPI geoMirrorPerspectiveBare(BitmapDesc* bitmap) { return exchangePerspective(bitmap, kMirrored); }

int32_t WINAPI geoRotatePerspectiveBare(BitmapDesc* bitmap, int32_t degrees) {
  if (!bitmap || degrees % kRightAngle != 0) return ERR_INVALID_PARAMETER;
  // Brings any multiple into 0 to 3, negative ones included: -90 gives (-1 + 4) % 4 = 3, and 450
  // gives 1.
  const int32_t quarters = (degrees / kRightAngle % kRightAngles + kRightAngles) % kRightAngles;
  // Needed because exchangePerspective would skip the turn and report success. Whole turns change
  // nothing, so they pass with any perspective.
  if (quarters != 0 && !isValidPerspective(bitmap->viewPerspective)) return ERR_INVALID_PARAMETER;
  for (int32_t quarter = 0; quarter < quarters; ++quarter) exchangePerspective(bitmap, kTurned);
  return SUCCESS;
}

int32_t WINAPI geoFlipPerspective(BitmapDesc* bitmap) {
  const int32_t code = checkDescriptor(bitmap);
  return code == SUCCESS ? geoFlipPerspectiveBare(bitmap) : code;
}

int32_t WINAPI geoMirrorPerspective(BitmapDesc* bitmap) {
  const int32_t code = checkDescriptor(bitmap);
  return code == SUCCESS ? geoMirrorPerspectiveBare(bitmap) : code;
}

int32_t WINAPI geoRotatePerspective(BitmapDesc* bitmap, int32_t degrees) {
  const int32_t code = checkDescriptor(bitmap);
  return code == SUCCESS ? geoRotatePerspectiveBare(bitmap, degrees) : code;
}

}  // namespace vexo
