// Arithmetic between the eight view perspectives. Nothing here moves a pixel, a region or an overlay.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// Whether stored rows are shown as columns.
constexpr bool isTransposed(uint32_t perspective) {
  return perspective >= PERSP_LEFT_TOP && perspective <= PERSP_LEFT_BOTTOM;
}

// Whether the stored data are a mirror image of the picture, so that they turn against it.
constexpr bool isMirrored(uint32_t perspective) {
  return perspective == PERSP_TOP_RIGHT || perspective == PERSP_BOTTOM_LEFT || perspective == PERSP_LEFT_TOP ||
         perspective == PERSP_RIGHT_BOTTOM;
}

// Whether stored rows run from the left of the picture, stacked downward or upward: the two layouts that a DIB has.
constexpr bool runsFromLeft(uint32_t perspective) {
  return perspective == PERSP_TOP_LEFT || perspective == PERSP_BOTTOM_LEFT;
}

// Whether data in one layout are those of the other but for the order of their rows.
constexpr bool differOnlyInRowOrder(uint32_t a, uint32_t b) { return a == b || (runsFromLeft(a) && runsFromLeft(b)); }

inline int32_t shownWidth(const BitmapDesc& bitmap) {
  return isTransposed(bitmap.viewPerspective) ? bitmap.height : bitmap.width;
}

inline int32_t shownHeight(const BitmapDesc& bitmap) {
  return isTransposed(bitmap.viewPerspective) ? bitmap.width : bitmap.height;
}

// The whole of the stored data, and the whole picture as shown, from its top-left corner.
inline RECT storedBoundsOf(const BitmapDesc& bitmap) { return {0, 0, bitmap.width, bitmap.height}; }
inline RECT shownBoundsOf(const BitmapDesc& bitmap) { return {0, 0, shownWidth(bitmap), shownHeight(bitmap)}; }

// What carries data from one layout into another: reverse the rows if `flip`, then turn clockwise by `angle` whole
// degrees. This and all the mappings refuse a perspective outside 1 to 8, and then write nothing.
int32_t WINAPI geoGetPerspectiveChange(uint32_t fromPerspective, uint32_t toPerspective, uint32_t* flip,
                                       uint32_t* angle);

// The width and height are those of the layout that the rectangle comes from.
int32_t WINAPI geoMapPerspectiveRect(uint32_t fromPerspective, int32_t width, int32_t height, uint32_t toPerspective,
                                     RECT* rect);

// From the bitmap's stored data to the same picture laid out in another perspective, and back.
int32_t WINAPI geoPointToPerspective(const BitmapDesc* bitmap, uint32_t perspective, int32_t* x, int32_t* y);
int32_t WINAPI geoPointFromPerspective(const BitmapDesc* bitmap, uint32_t perspective, int32_t* x, int32_t* y);
int32_t WINAPI geoRectToPerspective(const BitmapDesc* bitmap, uint32_t perspective, RECT* rect);
int32_t WINAPI geoRectFromPerspective(const BitmapDesc* bitmap, uint32_t perspective, RECT* rect);

// These show the same data flipped top to bottom, mirrored left to right, or turned clockwise by a multiple of 90 whole
// degrees. The bare ones do not look at the descriptor's size field.
int32_t WINAPI geoFlipPerspective(BitmapDesc* bitmap);
int32_t WINAPI geoMirrorPerspective(BitmapDesc* bitmap);
int32_t WINAPI geoRotatePerspective(BitmapDesc* bitmap, int32_t degrees);
int32_t WINAPI geoFlipPerspectiveBare(BitmapDesc* bitmap);
int32_t WINAPI geoMirrorPerspectiveBare(BitmapDesc* bitmap);
int32_t WINAPI geoRotatePerspectiveBare(BitmapDesc* bitmap, int32_t degrees);

}  // namespace vexo
