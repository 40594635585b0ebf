#include "display/rectangles.h"

#include <cstdlib>

#include "geometry/arithmetic.h"
#include "geometry/perspective.h"
#include "kernel/descriptor/dimensions.h"

namespace vexo {

RECT movedBy(const RECT& rect, int64_t dx, int64_t dy) {
  return {saturated(rect.left + dx), saturated(rect.top + dy), saturated(rect.right + dx), saturated(rect.bottom + dy)};
}

void WINAPI dspSetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  *rect = {left, top, right, bottom};
}

BOOL WINAPI dspIsRectEmpty(const RECT* rect) { return rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL WINAPI dspIntersectRect(RECT* out, const RECT* a, const RECT* b) { return imgIntersectRect(out, a, b); }

BOOL WINAPI dspClipRectToBitmap(const BitmapDesc* bitmap, RECT* rect) {
  const RECT bounds = storedBoundsOf(*bitmap);
  return dspIntersectRect(rect, rect, &bounds);
}

int32_t WINAPI dspFitAspect(RECT* rect, int32_t width, int32_t height) {
  LONG fittedHeight = saturated(std::abs(heightOf(*rect)));
  LONG fittedWidth = mulDiv(fittedHeight, width, height);
  if (fittedWidth > widthOf(*rect)) {
    fittedWidth = saturated(widthOf(*rect));
    fittedHeight = mulDiv(fittedWidth, height, width);
  }
  *rect = movedBy({0, 0, fittedWidth, fittedHeight}, rect->left, rect->top);
  return rect->right;
}

int32_t WINAPI dspMapSourceRects(const BitmapDesc* bitmap, const RECT* src, const RECT* srcClip, RECT* srcView,
                                 RECT* clipView) {
  *srcView = *src;
  *clipView = *srcClip;
  const int32_t code = geoRectToPerspective(bitmap, PERSP_TOP_LEFT, srcView);
  return code == SUCCESS ? geoRectToPerspective(bitmap, PERSP_TOP_LEFT, clipView) : code;
}

int32_t WINAPI dspRectFromView(const BitmapDesc* bitmap, RECT* rect) {
  return geoRectFromPerspective(bitmap, PERSP_TOP_LEFT, rect);
}

}  // namespace vexo
