// The rectangles of a paint. Right and bottom are exclusive.
#pragma once

#include <algorithm>
#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// A side can be longer than a LONG, and is negative in an inverted rectangle.
constexpr int64_t widthOf(const RECT& rect) { return int64_t{rect.right} - rect.left; }
constexpr int64_t heightOf(const RECT& rect) { return int64_t{rect.bottom} - rect.top; }

// A paint refuses rectangles whose longest side passes INT32_MAX.
constexpr int64_t longestSideOf(const RECT& a, const RECT& b) {
  return std::max({widthOf(a), heightOf(a), widthOf(b), heightOf(b)});
}

// Coordinates that would pass the ends of a LONG stop there.
RECT movedBy(const RECT& rect, int64_t dx, int64_t dy);

void WINAPI dspSetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
BOOL WINAPI dspIsRectEmpty(const RECT* rect);

// True when something is left. `out` may be `a` or `b`.
BOOL WINAPI dspIntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL WINAPI dspClipRectToBitmap(const BitmapDesc* bitmap, RECT* rect);

// Shrinks the rectangle, from its top-left corner, to the shape of width by height. Gives its new right edge.
int32_t WINAPI dspFitAspect(RECT* rect, int32_t width, int32_t height);

// From stored coordinates to those of the picture as shown, and back.
int32_t WINAPI dspMapSourceRects(const BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, RECT* srcView,
                                 RECT* clipView);
int32_t WINAPI dspRectFromView(const BitmapDesc* bitmap, RECT* rect);

}  // namespace vexo
