/*
 * Makes regions from geometric shapes by letting GDI do the geometry. The setters for shapes and
 * region data create an HRGN and pass it through setShape to rgnSetFromHrgn, which reads its
 * rectangles back, turns them into rows of runs and hands the record to rgnSetRegion. Curves take
 * a longer way: cardinal splines become Bézier points, and these are traced as a path in a memory
 * device context.
 */
#include "geometry/region/shapes.h"

#include <span>
#include <vector>

#include "geometry/region/bitmap_region.h"
#include "geometry/region/builder.h"
#include "geometry/region/gdi_output.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

using Rects = std::span<const RECT>;

// The rectangles follow the header, so in a buffer of RECTs they start at this element: 32 / 16 =
// 2.
constexpr size_t kHeaderRects = sizeof(RGNDATAHEADER) / sizeof(RECT);

int gdiFillMode(uint32_t fillMode) { return fillMode == FILL_WINDING ? WINDING : ALTERNATE; }

bool isRectangleList(const RGNDATA* data, size_t size) {
  // The size is checked before any header field is read. Dividing the remaining bytes, rather than
  // multiplying nCount, cannot overflow: 64 bytes leave room for (64 - 32) / 16 = 2 rectangles.
  return data && size >= sizeof(RGNDATAHEADER) && data->rdh.dwSize == sizeof(RGNDATAHEADER) &&
         data->rdh.iType == RDH_RECTANGLES && data->rdh.nCount <= (size - sizeof(RGNDATAHEADER)) / sizeof(RECT);
}

// Whether the rectangles come in bands of equal top and bottom, each below the one before.
bool rgnCheckBands(Rects rects) {
  // Spans 0–10, 0–10, 10–20 are in order; 0–10 followed by 5–15 is not, since 5 lies above the
  // previous bottom. The sweep in rgnFromHrgn depends on this order.
  const auto breaksBands = [](const RECT& a, const RECT& b) {
    return a.top == b.top ? a.bottom != b.bottom : b.top < a.bottom;
  };
  return std::ranges::adjacent_find(rects, breaksBands) == rects.end();
}

int32_t rgnFromHrgn(RegionPtr& out, HRGN source) {
  const DWORD size = GetRegionData(source, 0, nullptr);
  if (size < sizeof(RGNDATAHEADER)) return ERR_INVALID_PARAMETER;
  // A vector of RECTs lets the rectangles be used in place, without a second copy. The size is
  // rounded up to whole elements: a header and three rectangles take 80 bytes, or 5 elements.
  std::vector<RECT> buffer(ceilDivide<size_t>(size, sizeof(RECT)));
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(source, size, data) != size || !isRectangleList(data, size)) return ERR_INVALID_PARAMETER;
  Rects rects = Rects(buffer).subspan(kHeaderRects, data->rdh.nCount);
  if (!rgnCheckBands(rects)) return ERR_INVALID_PARAMETER;

  const RECT box = data->rdh.rcBound;
  // Rows must come in rising order, because the callback drops the bands that end at or above the
  // current row for good. It then adds rectangles until one starts below the row.
  return region::buildRegion(out, box.top, box.bottom, [&](region::RegionBuilder& builder, int32_t row) {
    while (!rects.empty() && rects.front().bottom <= row) rects = rects.subspan(1);
    for (const RECT& rect : rects) {
      if (rect.top > row) break;
      rgnBuilderAddRun(builder, rect.left, rect.right);
    }
    return SUCCESS;
  });
}

OwnedHrgn enclosedBy(std::span<const POINT> bezier, uint32_t fillMode) {
  const Owned<HDC, DeleteDC> dc(CreateCompatibleDC(nullptr));
  if (!dc) return nullptr;
  // PathToRegion uses the fill mode set in the device context, so it has to be set before the
  // conversion.
  SetPolyFillMode(dc.get(), gdiFillMode(fillMode));
  const bool traced = BeginPath(dc.get()) && PolyBezier(dc.get(), bezier.data(), bezier.size()) && EndPath(dc.get());
  return OwnedHrgn(traced ? PathToRegion(dc.get()) : nullptr);
}

int32_t rgnCurveToHrgn(OwnedHrgn& out, const CurveRecord& curve) {
  std::span<const POINT> bezier(curve.points, curve.count);
  std::vector<POINT> converted;
  if (curve.type == CURVE_CARDINAL) {
    // Room for one segment per given point and the starting point; the count returned then cuts
    // off what was not used.
    converted.resize(bezier.size() * kBezierPointsPerSegment + 1);
    uint32_t count = 0;
    const int32_t code =
        geoCardinalToBezier(converted.data(), &count, curve.points, curve.count, curve.tension, curve.closure);
    if (code != SUCCESS) return code;
    bezier = std::span(converted).first(count);
  }
  // PolyBezier takes a starting point and three more for each curve, so 4, 7 or 10 points pass,
  // while 1 or 6 do not.
  const bool whole = bezier.size() > kBezierPointsPerSegment && bezier.size() % kBezierPointsPerSegment == 1;
  if (!whole) return ERR_INVALID_PARAMETER;
  out = enclosedBy(bezier, curve.fillMode);
  return SUCCESS;
}

bool isRegionCurve(const CurveRecord* curve) {
  return curve && curve->structSize == sizeof(CurveRecord) && curve->points && curve->count > 0 &&
         curve->fillMode <= FILL_ALTERNATE &&
         (curve->type == CURVE_BEZIER || (curve->type == CURVE_CARDINAL && curve->tension >= 0 && curve->tension <= 1));
}

int32_t setShape(BitmapDesc* bitmap, const RegionTransform* transform, OwnedHrgn shape, uint32_t mode) {
  // The null check matters beyond the error code: rgnSetFromHrgn takes a null handle as a request
  // to remove the region, so a shape that could not be created would wipe the existing one.
  return shape ? rgnSetFromHrgn(bitmap, transform, shape.get(), mode) : ERR_NO_MEMORY;
}

}  // namespace

int32_t WINAPI rgnSetEllipseRegion(BitmapDesc* bitmap, const RegionTransform* transform, const RECT* box,
                                   uint32_t mode) {
  if (!box) return ERR_INVALID_PARAMETER;
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  return setShape(bitmap, transform, OwnedHrgn(CreateEllipticRgnIndirect(box)), mode);
}

int32_t WINAPI rgnSetRoundRectRegion(BitmapDesc* bitmap, const RegionTransform* transform, const RECT* box,
                                     int32_t ellipseWidth, int32_t ellipseHeight, uint32_t mode) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  if (!box) return ERR_INVALID_PARAMETER;
  OwnedHrgn shape(CreateRoundRectRgn(box->left, box->top, box->right, box->bottom, ellipseWidth, ellipseHeight));
  return setShape(bitmap, transform, std::move(shape), mode);
}

int32_t WINAPI rgnSetPolygonRegion(BitmapDesc* bitmap, const RegionTransform* transform, const POINT* points,
                                   int32_t count, uint32_t fillMode, uint32_t mode) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  if (!points || count < 0 || fillMode > FILL_ALTERNATE) return ERR_INVALID_PARAMETER;
  return setShape(bitmap, transform, OwnedHrgn(CreatePolygonRgn(points, count, gdiFillMode(fillMode))), mode);
}

int32_t WINAPI rgnSetCurveRegion(BitmapDesc* bitmap, const RegionTransform* transform, const CurveRecord* curve,
                                 uint32_t mode) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if (!isRegionCurve(curve)) return ERR_INVALID_PARAMETER;
  OwnedHrgn shape;
  const int32_t code = guarded([&] { return rgnCurveToHrgn(shape, *curve); });
  // A path that could not be traced leaves the shape null with a success code, and setShape turns
  // that into an error.
  return code == SUCCESS ? setShape(bitmap, transform, std::move(shape), mode) : code;
}

int32_t WINAPI rgnSetFromHrgn(BitmapDesc* bitmap, const RegionTransform* transform, HRGN source, uint32_t mode) {
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  // Null removes the region whatever the mode. A handle that is given is only read and stays the
  // caller's.
  if (!source) return rgnRemoveRegion(bitmap);
  RegionPtr region;
  const int32_t code = guarded([&] { return rgnFromHrgn(region, source); });
  return code == SUCCESS ? rgnSetRegion(bitmap, transform, region.release(), mode) : code;
}

int32_t WINAPI rgnSetFromRegionData(BitmapDesc* bitmap, const RegionTransform* transform, int32_t size,
                                    const RGNDATA* data, uint32_t mode) {
  // Refused before isRectangleList takes the size as unsigned, where -1 would be a huge length.
  if (size < 0) return ERR_INVALID_PARAMETER;
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  if (size == 0) return rgnRemoveRegion(bitmap);
  if (!isRectangleList(data, size)) return ERR_INVALID_PARAMETER;
  // The caller's rectangles may come in any order; going through GDI brings them back in the bands
  // that rgnFromHrgn needs.
  return setShape(bitmap, transform, OwnedHrgn(ExtCreateRegion(nullptr, size, data)), mode);
}

}  // namespace vexo
