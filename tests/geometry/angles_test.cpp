/*
 * Compares the integer sines and cosines with those of the standard library, then pins down one
 * turned rectangle and the rounding of float bounds to pixels.
 */
#include "geometry/angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>

namespace vexo {
namespace {

TEST(Angles, SinesAndCosinesAreTheRoundedTrueOnes) {
  // Starts below zero and ends past a full turn, so angles that have to wrap are checked too.
  for (int32_t angle = -kQuarterTurn; angle <= kFullTurn + kQuarterTurn; ++angle) {
    const double radians = std::numbers::pi * angle / kHalfTurn;
    ASSERT_EQ(geoSine(angle), std::lround(kFixedOne * std::sin(radians))) << angle;
    ASSERT_EQ(geoCosine(angle), std::lround(kFixedOne * std::cos(radians))) << angle;
  }
}

TEST(Angles, RectanglesTurnCounterClockwise) {
  FloatBounds bounds{};
  // Relative to the pivot (1, 1) the rectangle spans x 10 to 14 and y 0 to 2. With y pointing
  // down, (x, y) goes to (y, -x), which gives x 0 to 2 and y -14 to -10 before the pivot is added
  // back.
  geoGetRotatedRectBounds(11, 1, 4, 2, 1, 1, kQuarterTurn, &bounds);
  EXPECT_EQ(std::tuple(bounds.left, bounds.top, bounds.right, bounds.bottom), std::tuple(1, -13, 3, -9));
}

TEST(Angles, BoundsTakeInPixelsThatAreCoveredByATenth) {
  const auto rounded = [](FloatBounds bounds) {
    RECT rect{};
    geoRoundBoundsOut(&bounds, &rect);
    return std::tuple(rect.left, rect.top, rect.right, rect.bottom);
  };
  EXPECT_EQ(rounded({0.95F, 0.95F, 4.05F, 4.05F}), std::tuple(1, 1, 4, 4));
  EXPECT_EQ(rounded({0.85F, 0.85F, 4.15F, 4.15F}), std::tuple(0, 0, 5, 5));
  // Negative sides come out as 0, although half of pixel -1 is covered.
  EXPECT_EQ(rounded({-0.5F, -0.5F, 2, 2}), std::tuple(0, 0, 2, 2));
}

}  // namespace
}  // namespace vexo
