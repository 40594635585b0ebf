/*
 * Checks the derivation of a missing side, the integer square root and the bit count table, mostly
 * at the values where rounding changes the result.
 */
#include "geometry/arithmetic.h"

#include <gtest/gtest.h>

#include <tuple>

namespace vexo {
namespace {

TEST(Arithmetic, AMissingSideFollowsTheAspectRatio) {
  const auto derived = [](int32_t width, int32_t height, int32_t refWidth, int32_t refHeight) {
    const BOOL whole = geoDeriveSize(&width, &height, refWidth, refHeight);
    return std::tuple(whole, width, height);
  };
  EXPECT_EQ(derived(320, 0, 640, 480), std::tuple(TRUE, 320, 240));
  // 5 * 1 / 2 is 2.5, and the half rounds up to 3.
  EXPECT_EQ(derived(0, 5, 1, 2), std::tuple(TRUE, 3, 5));
  EXPECT_EQ(derived(7, 5, 1, 2), std::tuple(TRUE, 7, 5));
  // A third of a pixel rounds to 0, which counts as failure and leaves both sides as they were.
  EXPECT_EQ(derived(0, 1, 1, 3), std::tuple(FALSE, 0, 1));
  EXPECT_EQ(derived(0, 0, 1, 1), std::tuple(FALSE, 0, 0));
  EXPECT_EQ(derived(-1, 0, 1, 1), std::tuple(FALSE, -1, 0));
}

TEST(Arithmetic, RootsAndBitCountsAreExact) {
  for (uint32_t root = 1; root <= UINT16_MAX; ++root) {
    ASSERT_EQ(geoIntSqrt(root * root), root);
    // One below a square is the largest value with the next smaller root, so both edges of each
    // step are covered.
    ASSERT_EQ(geoIntSqrt(root * root - 1), root - 1);
  }
  EXPECT_EQ(geoIntSqrt(UINT32_MAX), 65535u);
  const uint8_t* counts = geoGetBitCountTable();
  // Halving drops the lowest bit: 7 has the two bits of 3 plus one.
  for (int byte = 1; byte < 256; ++byte) ASSERT_EQ(counts[byte], counts[byte / 2] + byte % 2);
}

}  // namespace
}  // namespace vexo
