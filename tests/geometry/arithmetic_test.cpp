#include "geometry/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>

#include "geometry/angles.h"

namespace vexo {
namespace {

TEST(Angles, SinesAndCosinesAreTheRoundedTrueOnes) {
  for (int32_t angle = -kQuarterTurn; angle <= kFullTurn + kQuarterTurn; ++angle) {
    const double radians = std::numbers::pi * angle / 18000;
    ASSERT_EQ(geoSine(angle), std::lround(16384 * std::sin(radians))) << angle;
    ASSERT_EQ(geoCosine(angle), std::lround(16384 * std::cos(radians))) << angle;
  }
}

TEST(Angles, RectanglesTurnCounterClockwise) {
  FloatBounds bounds{};
  geoGetRotatedRectBounds(11, 1, 4, 2, 1, 1, 9000, &bounds);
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
  EXPECT_EQ(rounded({-0.5F, -0.5F, 2, 2}), std::tuple(0, 0, 2, 2));
}

TEST(Arithmetic, AMissingSideFollowsTheAspectRatio) {
  const auto derived = [](int32_t width, int32_t height, int32_t refWidth, int32_t refHeight) {
    const BOOL whole = geoDeriveSize(&width, &height, refWidth, refHeight);
    return std::tuple(whole, width, height);
  };
  EXPECT_EQ(derived(320, 0, 640, 480), std::tuple(TRUE, 320, 240));
  EXPECT_EQ(derived(0, 5, 1, 2), std::tuple(TRUE, 3, 5));
  EXPECT_EQ(derived(7, 5, 1, 2), std::tuple(TRUE, 7, 5));
  EXPECT_EQ(derived(0, 1, 1, 3), std::tuple(FALSE, 0, 1));
  EXPECT_EQ(derived(0, 0, 1, 1), std::tuple(FALSE, 0, 0));
  EXPECT_EQ(derived(-1, 0, 1, 1), std::tuple(FALSE, -1, 0));
}

TEST(Arithmetic, RootsAndBitCountsAreExact) {
  for (uint32_t root = 1; root <= UINT16_MAX; ++root) {
    ASSERT_EQ(geoIntSqrt(root * root), root);
    ASSERT_EQ(geoIntSqrt(root * root - 1), root - 1);
  }
  EXPECT_EQ(geoIntSqrt(UINT32_MAX), 65535u);
  const uint8_t* counts = geoGetBitCountTable();
  for (int byte = 1; byte < 256; ++byte) ASSERT_EQ(counts[byte], counts[byte / 2] + byte % 2);
}

}  // namespace
}  // namespace vexo
