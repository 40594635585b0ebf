/*
 * Checks the table that turns a colour level into the level shown, as built from a bitmap's
 * contrast, intensity and gamma. The setters work on state kept in the bitmap, so the tests read
 * the resulting table straight from its paintLut and also check which arguments and descriptors
 * are refused.
 */
#include "display/paint_lut.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "display/fixtures.h"

namespace vexo::test {
namespace {

TEST(PaintLut, FollowsContrastIntensityAndGamma) {
  struct Case {
    int32_t contrast, intensity;
    uint32_t gamma;
    std::vector<std::pair<int, int>> entries;
  };
  TestBitmap bitmap = blankBitmap(1, 1, 8);
  // The last case fixes the order of the steps: contrast takes level 0 to 32, intensity 125 adds
  // about 32, and gamma 200 turns 64 into 255 * sqrt(64 / 255), or 128. With gamma applied first,
  // 0 would stay 0.
  for (const Case& c : {Case{1000, 0, 100, {{31, 0}, {32, 0}, {33, 2}, {164, 254}, {165, 255}}},
                        {-1000, 0, 100, {{0, 32}, {255, 164}}},
                        {0, 0, 200, {{0, 0}, {64, 128}, {255, 255}}},
                        {0, 0, UINT32_MAX, {{0, 0}, {1, 255}}},
                        {0, -1000, 100, {{254, 0}, {255, 1}}},
                        {0, 2, 100, {{0, 1}, {254, 255}}},
                        {-1000, 125, 200, {{0, 128}}}}) {
    SCOPED_TRACE(testing::Message() << c.contrast << " " << c.intensity << " " << c.gamma);
    ASSERT_EQ(dspSetPaintContrast(bitmap.get(), c.contrast), SUCCESS);
    ASSERT_EQ(dspSetPaintIntensity(bitmap.get(), c.intensity), SUCCESS);
    ASSERT_EQ(dspSetPaintGamma(bitmap.get(), c.gamma), SUCCESS);
    EXPECT_TRUE(hasPaintLut(*bitmap));
    EXPECT_EQ(dspGetPaintGamma(bitmap.get()), c.gamma);
    for (const auto& [level, shown] : c.entries) EXPECT_EQ(bitmap->paintLut[level], shown) << level;
  }
  // With neutral contrast and gamma, an intensity of -5 is expected to leave no table, while 2
  // above needs one.
  dspSetPaintContrast(bitmap.get(), 0);
  dspSetPaintIntensity(bitmap.get(), -5);
  dspSetPaintGamma(bitmap.get(), 100);
  EXPECT_FALSE(hasPaintLut(*bitmap));
}

TEST(PaintLut, RefusesBadArguments) {
  TestBitmap bitmap = blankBitmap(1, 1, 8);
  EXPECT_EQ(dspSetPaintContrast(bitmap.get(), 1001), ERR_INVALID_PARAMETER);
  EXPECT_EQ(dspSetPaintIntensity(bitmap.get(), -1001), ERR_INVALID_PARAMETER);
  EXPECT_EQ(dspSetPaintGamma(bitmap.get(), 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(dspGetPaintContrast(nullptr), ERR_INVALID_PARAMETER);

  BitmapDesc bare{.paintContrast = 7, .paintIntensity = 9};
  EXPECT_EQ(dspSetPaintContrast(&bare, 1), ERR_NOT_ALLOCATED);
  EXPECT_EQ(dspGetPaintContrast(&bare), 7);
  EXPECT_EQ(dspGetPaintIntensity(&bare), 9);
  bare = {.size = 0, .paintGamma = 100};
  EXPECT_EQ(dspGetPaintIntensity(&bare), ERR_STRUCT_SIZE);
  // The result is unsigned and has no room for a negative error code, so 0 stands for failure; the
  // setter refuses 0 as a gamma.
  EXPECT_EQ(dspGetPaintGamma(&bare), 0u);
}

}  // namespace
}  // namespace vexo::test
