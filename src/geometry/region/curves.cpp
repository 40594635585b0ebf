/*
 * Turns cardinal and natural cubic splines into the control points of a Bézier curve.
 * geoCurveToBezier checks a record, then reports the number of points or hands over to one of two
 * routines. The cardinal one combines two matrices once and blends four neighbouring points per
 * segment. The spline one solves a linear system for x and another for y, and takes the control
 * points from the coefficients. Knots are copied, while computed points are cut to whole numbers.
 */
#include "geometry/region/curves.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "platform/guard.h"

namespace vexo {
namespace {

constexpr int32_t kFewestClosedPoints = 3;
constexpr int32_t kSteeringSegments = 3;  // that an open cardinal spline has fewer than points
// The largest count for which 3 * count + 1 fits in an int32_t: 3 * 715827882 + 1 is INT32_MAX.
constexpr int32_t kMostPoints = (INT32_MAX - 1) / kBezierPointsPerSegment;
constexpr double kThird = 1.0 / 3;

// Cuts toward zero. What is too large, or no number, becomes an end of the range.
LONG truncated(double value) {
  // The comparison is false for NaN, which so becomes INT32_MIN. The limits come before the cast,
  // since converting a double that is out of range is undefined.
  return value > INT32_MIN ? static_cast<LONG>(std::min<double>(value, INT32_MAX)) : INT32_MIN;
}

uint32_t bezierPoints(int32_t segments) { return 1 + kBezierPointsPerSegment * segments; }

// Negative when there are too few points.
int32_t segmentsOf(uint32_t type, uint32_t closure, int32_t count) {
  if (count < 1 || count > kMostPoints) return -1;
  // The extra segment leads back to the start. Five points give 5 segments when closed, 2 for an
  // open cardinal spline and 4 for the other open curves.
  if (closure == CURVE_CLOSED) return count;
  if (closure == CURVE_OPEN && type == CURVE_CARDINAL) return count - kSteeringSegments;
  return closure == CURVE_OPEN || closure == CURVE_OPEN_THROUGH_ALL ? count - 1 : 0;
}

// A basis takes four points to the coefficients of t^3, t^2, t and 1.
using Weights = std::array<double, 4>;
using Matrix = std::array<Weights, 4>;

constexpr Matrix geoInverseBezierBasis() {
  return {{{0, 0, 0, 1}, {0, 0, kThird, 1}, {0, kThird, 2 * kThird, 1}, {1, 1, 1, 1}}};
}

// The segment runs from the second point to the third, and its slope at the start is s times the
// fourth-free difference, third point less first. With s = 0 it is a straight line.
constexpr Matrix geoCardinalBasis(double s) {
  return {{{-s, 2 - s, s - 2, s}, {2 * s, s - 3, 3 - 2 * s, -s}, {-s, 0, s, 0}, {0, 1, 0, 0}}};
}

Matrix geoMultiplyMatrix4(const Matrix& a, const Matrix& b) {
  Matrix product{};
  for (size_t row = 0; row < a.size(); ++row) {
    for (size_t column = 0; column < b.size(); ++column) {
      for (size_t k = 0; k < b.size(); ++k) product[row][column] += a[row][k] * b[k][column];
    }
  }
  return product;
}

POINT blend(const Weights& weights, std::span<const POINT> points, size_t first) {
  double x = 0;
  double y = 0;
  for (size_t k = 0; k < weights.size(); ++k) {
    // Wraps around the end, which closed curves and CURVE_OPEN_THROUGH_ALL rely on.
    const POINT point = points[(first + k) % points.size()];
    x += weights[k] * point.x;
    y += weights[k] * point.y;
  }
  return {truncated(x), truncated(y)};
}

// One coordinate along the segment that starts at a point: a + b t + c t^2, and the cubic term that ends it at the
// next.
struct Segment {
  double a;
  double b;
  double c;

  // This is a + b / 3, and the second control point is a + 2b / 3 + c / 3, so the cubic
  // coefficient need not be stored.
  LONG firstControl() const { return truncated((3 * a + b) * kThird); }
  LONG secondControl() const { return truncated((3 * a + 2 * b + c) * kThird); }
};

using SplineAxis = std::vector<Segment>;

// Solves x[i-1] + 4 x[i] + x[i+1] = values[i] in place, with zeros beyond both ends.
void solveTridiagonal(std::span<double> values) {
  // Elimination runs forward and substitution backward. The pivots stay between 3 and 4, so no
  // division by zero can occur. For the values 5 and 5 the pivots are 4 and 3.75, the forward pass
  // gives 1.25 and 1, and the way back turns 1.25 into 1.
  std::vector<double> factors(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const double pivot = 4 - (i > 0 ? factors[i - 1] : 0);
    factors[i] = 1 / pivot;
    values[i] = (values[i] - (i > 0 ? values[i - 1] : 0)) / pivot;
  }
  for (size_t i = values.size(); i > 1; --i) values[i - 2] -= factors[i - 2] * values[i - 1];
}

// The second derivative is zero at both ends.
void geoNaturalSplineCoefficients(SplineAxis& axis) {
  const size_t last = axis.size() - 1;
  std::vector<double> c(axis.size());
  // For the points 0, 6, 0 the middle value is 3 * (0 - 12 + 0) = -36, so c is -9 and the first b
  // is 6 + 9 / 3 = 9. The first segment then has its control points at 3 and 6.
  for (size_t i = 1; i < last; ++i) c[i] = 3 * (axis[i + 1].a - 2 * axis[i].a + axis[i - 1].a);
  // Leaves out the two ends, whose c must stay 0 for the natural end condition.
  if (last > 1) solveTridiagonal(std::span(c).subspan(1, last - 1));
  for (size_t i = 0; i < last; ++i) {
    axis[i].b = (axis[i + 1].a - axis[i].a) - (c[i + 1] + 2 * c[i]) / 3;
    axis[i].c = c[i];
  }
}

// Without the last slope the cyclic system is tridiagonal. Each other slope is its solution, less a share of the last.
void geoClosedSplineCoefficients(SplineAxis& axis) {
  const size_t count = axis.size();
  const size_t last = count - 1;
  std::vector<double> slopes(count);
  for (size_t i = 0; i < count; ++i) slopes[i] = 3 * (axis[(i + 1) % count].a - axis[(i + last) % count].a);
  // With one or two points the right-hand sides are zero, so the slopes are too, and there is
  // nothing to solve.
  if (count >= kFewestClosedPoints) {
    std::vector<double> shares(last);
    // The last slope occurs with factor 1 in the first and the last of the remaining equations,
    // hence ones at both ends. For three points the shares are 0.2 and 0.2, and the divisor below
    // is 3.6.
    shares.front() = shares.back() = 1;
    solveTridiagonal(shares);
    solveTridiagonal(std::span(slopes).first(last));
    slopes[last] = (slopes[last] - slopes[0] - slopes[last - 1]) / (4 - shares.front() - shares.back());
    for (size_t i = 0; i < last; ++i) slopes[i] -= shares[i] * slopes[last];
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t next = (i + 1) % count;
    axis[i].b = slopes[i];
    axis[i].c = 3 * (axis[next].a - axis[i].a) - 2 * slopes[i] - slopes[next];
  }
}

SplineAxis splineThrough(std::span<const POINT> points, LONG POINT::*coordinate, uint32_t closure) {
  SplineAxis axis(points.size());
  for (size_t i = 0; i < points.size(); ++i) axis[i].a = points[i].*coordinate;
  (closure == CURVE_CLOSED ? geoClosedSplineCoefficients : geoNaturalSplineCoefficients)(axis);
  return axis;
}

}  // namespace

int32_t WINAPI geoCurveToBezier(const CurveRecord* curve, uint32_t* count, POINT* out) {
  if (!curve || !count) return ERR_INVALID_PARAMETER;
  if (curve->structSize != sizeof(CurveRecord)) return ERR_STRUCT_SIZE;
  const bool cardinal = curve->type == CURVE_CARDINAL;
  const int32_t segments = segmentsOf(curve->type, curve->closure, curve->count);
  // An open cardinal spline needs four points, an open natural one makes do with one, and the
  // other closures need three.
  const bool enough = curve->closure == CURVE_OPEN ? segments >= (cardinal ? 1 : 0)
                                                   : segments > 0 && curve->count >= kFewestClosedPoints;
  if (!enough || (!cardinal && curve->type != CURVE_NATURAL)) return ERR_INVALID_PARAMETER;
  if (!out) {
    *count = bezierPoints(segments);
    return SUCCESS;
  }
  return cardinal ? geoCardinalToBezier(out, count, curve->points, curve->count, curve->tension, curve->closure)
                  : geoSplineToBezier(out, count, curve->points, curve->count, curve->closure);
}

int32_t WINAPI geoCardinalToBezier(POINT* out, uint32_t* outCount, const POINT* points, int32_t count, double tension,
                                   uint32_t closure) {
  const int32_t segments = segmentsOf(CURVE_CARDINAL, closure, count);
  if (!out || !outCount || !points || segments < 0) return ERR_INVALID_PARAMETER;
  const Matrix toControls = geoMultiplyMatrix4(geoInverseBezierBasis(), geoCardinalBasis(tension));
  const std::span knots(points, count);
  // Starting at the last point makes the first segment run from point 0 to point 1, steered by the
  // last point from before. Otherwise the curve begins at point 1, where a closed one also ends.
  const size_t start = closure == CURVE_OPEN_THROUGH_ALL ? knots.size() - 1 : 0;
  *out++ = knots[(start + 1) % knots.size()];
  // Just the two inner rows of the matrix are used. The outer ones would give the knots, which are
  // copied exactly instead.
  for (size_t i = start; i < start + segments; ++i) {
    *out++ = blend(toControls[1], knots, i);
    *out++ = blend(toControls[2], knots, i);
    *out++ = knots[(i + 2) % knots.size()];
  }
  *outCount = bezierPoints(segments);
  return SUCCESS;
}

int32_t WINAPI geoSplineToBezier(POINT* out, uint32_t* outCount, const POINT* points, int32_t count, uint32_t closure) {
  const int32_t segments = segmentsOf(CURVE_NATURAL, closure, count);
  if (!out || !outCount || !points || closure > CURVE_CLOSED || segments < 0) return ERR_INVALID_PARAMETER;
  return guarded(ERR_INVALID_PARAMETER, [&] {
    const std::span knots(points, count);
    // Both axes are solved before the first write to `out`, so running out of memory there leaves
    // it untouched.
    const SplineAxis x = splineThrough(knots, &POINT::x, closure);
    const SplineAxis y = splineThrough(knots, &POINT::y, closure);
    *out++ = knots[0];
    // In a closed curve the last segment ends at point 0 again. A single open point has no segment
    // and gives itself alone.
    for (int32_t i = 0; i < segments; ++i) {
      *out++ = {x[i].firstControl(), y[i].firstControl()};
      *out++ = {x[i].secondControl(), y[i].secondControl()};
      *out++ = knots[(i + 1) % count];
    }
    *outCount = bezierPoints(segments);
    return SUCCESS;
  });
}

}  // namespace vexo
