#include "geometry/region/curves.h"

#include <gmock/gmock.h>

#include <vector>

#include "platform/result.h"

namespace vexo {
namespace {

using testing::ElementsAre;
using Points = std::vector<POINT>;

CurveRecord curveThrough(const Points& points, uint32_t type, uint32_t closure) {
  return {.type = type,
          .count = static_cast<int32_t>(points.size()),
          .points = points.data(),
          .tension = 0.5,
          .closure = closure};
}

// Converts into exactly as many points as were announced.
std::vector<int> convert(const Points& points, uint32_t type, uint32_t closure, LONG POINT::*axis = &POINT::x) {
  const CurveRecord curve = curveThrough(points, type, closure);
  uint32_t count = 0;
  EXPECT_EQ(geoCurveToBezier(&curve, &count, nullptr), SUCCESS);
  Points bezier(count);
  EXPECT_EQ(geoCurveToBezier(&curve, &count, bezier.data()), SUCCESS);
  EXPECT_EQ(count, bezier.size());
  std::vector<int> coordinates;
  for (const POINT& point : bezier) coordinates.push_back(point.*axis);
  return coordinates;
}

TEST(Curves, CardinalSplinesAreSteeredByTheNeighbours) {
  const Points line{{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  EXPECT_THAT(convert(line, CURVE_CARDINAL, CURVE_OPEN), ElementsAre(10, 13, 16, 20));
  EXPECT_THAT(convert(line, CURVE_CARDINAL, CURVE_CLOSED),
              ElementsAre(10, 13, 16, 20, 23, 33, 30, 26, 3, 0, -3, 6, 10));
  EXPECT_THAT(convert(line, CURVE_CARDINAL, CURVE_OPEN_THROUGH_ALL), ElementsAre(0, -3, 6, 10, 13, 16, 20, 23, 33, 30));
}

TEST(Curves, NaturalSplinesPassThroughEveryPointWithSmoothSlopeAndBend) {
  EXPECT_THAT(convert({{0, 0}, {31, 0}}, CURVE_NATURAL, CURVE_OPEN), ElementsAre(0, 10, 20, 31));
  const Points all{{0, 5000}, {7000, -3000}, {2000, 9000}, {-4000, 1000}, {9000, 9000}, {100, 200}};
  for (const size_t count : {3, 6}) {
    const Points points(all.begin(), all.begin() + count);
    for (const uint32_t closure : {CURVE_OPEN, CURVE_CLOSED}) {
      const std::vector<int> y = convert(points, CURVE_NATURAL, closure, &POINT::y);
      const size_t last = y.size() - 1;
      for (size_t i = 0; i <= last; i += 3) {
        EXPECT_EQ(y[i], points[i / 3 % count].y);
        const size_t before = i == 0 ? last : i;
        const size_t after = i == last ? 0 : i;
        const int bendBefore = y[before] - 2 * y[before - 1] + y[before - 2];
        const int bendAfter = y[after] - 2 * y[after + 1] + y[after + 2];
        if (closure == CURVE_OPEN && i % last == 0) {
          EXPECT_NEAR(i == 0 ? bendAfter : bendBefore, 0, 3);
        } else {
          EXPECT_NEAR(y[before] - y[before - 1], y[after + 1] - y[after], 2);
          EXPECT_NEAR(bendBefore, bendAfter, 6);
        }
      }
    }
  }
}

TEST(Curves, TooFewPointsAndUnknownKindsAreRefused) {
  const Points points(3);
  POINT out[10];
  uint32_t count = 0;
  for (const CurveRecord& curve :
       {curveThrough(points, CURVE_CARDINAL, CURVE_OPEN), curveThrough({}, CURVE_NATURAL, CURVE_OPEN),
        curveThrough(points, CURVE_BEZIER, CURVE_OPEN), curveThrough(points, CURVE_CARDINAL, 3),
        curveThrough(points, CURVE_NATURAL, CURVE_OPEN_THROUGH_ALL)}) {
    EXPECT_EQ(geoCurveToBezier(&curve, &count, out), ERR_INVALID_PARAMETER);
  }
  EXPECT_EQ(geoCardinalToBezier(out, &count, points.data(), 2, 0.5, CURVE_OPEN), ERR_INVALID_PARAMETER);
  const CurveRecord wrongSize{.structSize = 32};
  EXPECT_EQ(geoCurveToBezier(&wrongSize, &count, out), ERR_STRUCT_SIZE);
}

}  // namespace
}  // namespace vexo
