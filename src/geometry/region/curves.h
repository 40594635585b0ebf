// Smooth curves through points, as the cubic Bézier control points that GDI draws.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

enum CurveType : uint32_t {
  CURVE_BEZIER = 0,    // control points as they are; for regions only
  CURVE_CARDINAL = 1,  // each segment is steered by its neighbours
  CURVE_NATURAL = 2,   // the interpolating cubic spline; not for regions
};

enum CurveClosure : uint32_t {
  CURVE_OPEN = 0,  // the end points of a cardinal spline then only steer
  CURVE_CLOSED = 1,
  CURVE_OPEN_THROUGH_ALL = 2,  // for cardinal splines only
};

enum ShapeFillMode : uint32_t { FILL_WINDING = 0, FILL_ALTERNATE = 1 };

#pragma pack(push, 4)
struct CurveRecord {
  uint32_t structSize = sizeof(CurveRecord);
  uint32_t type = CURVE_BEZIER;
  int32_t count = 0;
  const POINT* points = nullptr;
  uint32_t fillMode = FILL_WINDING;
  double tension = 0;  // of a cardinal spline
  uint32_t closure = CURVE_OPEN;
  uint32_t spare = 0;
};
#pragma pack(pop)

static_assert(!kIs32Bit || sizeof(CurveRecord) == 36);

// A Bézier of n segments has 3n + 1 points: each segment adds two control points and its end.
inline constexpr uint32_t kBezierPointsPerSegment = 3;

// With a null `out` it only tells how many points there would be.
int32_t WINAPI geoCurveToBezier(const CurveRecord* curve, uint32_t* count, POINT* out);

// These write three points for each segment, and one more: 3 * count + 1 at most.
int32_t WINAPI geoCardinalToBezier(POINT* out, uint32_t* outCount, const POINT* points, int32_t count, double tension,
                                   uint32_t closure);
int32_t WINAPI geoSplineToBezier(POINT* out, uint32_t* outCount, const POINT* points, int32_t count, uint32_t closure);

}  // namespace vexo
