/*
 * Sets which bits of a deep gray sample are displayed, and through which LUT, then paints one row
 * into memory to see the colours that come out. Each test goes on with the same bitmap from call
 * to call, so a later expectation builds on the state that the earlier calls left.
 */
#include "display/displayed_range.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "display/fixtures.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

std::vector<uint32_t> painted(const BitmapDesc& bitmap) {
  const ScopedDisplayMode mode(kAllModes, 0);
  MemoryDevice device(bitmap.width, 1);
  EXPECT_EQ(paint(device, bitmap, wholeInto(bitmap, {0, 0, bitmap.width, 1})), SUCCESS);
  return device.canvas.pixels;
}

// The low four bits of 0xABC are 12, and 12 * 255 / 15 = 204. A display-only range leaves highBit
// alone; a significant one also moves lowBit and maxValue. A high bit of -1 stands for the top
// one, so bits 4 to 11 show 0xABC as 0xAB.
TEST(DisplayedRange, ChoosesTheBitsThatAreShown) {
  TestBitmap bitmap = blankBitmap(3, 1, 12);
  setValues(*bitmap, {0xABC, 0x00F, 0x008});
  ASSERT_EQ(dspSetDisplayedBitRange(bitmap.get(), 0, 3, nullptr, 0, RANGE_DISPLAY_ONLY), SUCCESS);
  EXPECT_THAT(painted(*bitmap), ElementsAre(gray(204), gray(255), gray(136)));
  EXPECT_EQ(bitmap->highBit, 11);
  ASSERT_EQ(dspSetDisplayedBitRange(bitmap.get(), 4, -1, nullptr, 0, RANGE_SIGNIFICANT), SUCCESS);
  EXPECT_THAT(painted(*bitmap), ElementsAre(gray(0xAB), 0, 0));
  EXPECT_EQ(bitmap->lowBit, 4);
  EXPECT_EQ(bitmap->maxValue, 255);
}

TEST(DisplayedRange, AShortLutGoesOnWithItsLastEntry) {
  TestBitmap bitmap = blankBitmap(3, 1, 16);
  bitmap->colorOrder = PIXORDER_GRAY;
  setValues(*bitmap, {0, 2, 0xFFFF});
  const uint32_t colors[] = {0x102030, 0x405060, 0x708090};
  // Without bit 0 the samples become 0, 1 and 0x7FFF; the last lies far beyond the three entries
  // and gets the third.
  ASSERT_EQ(dspSetDisplayedBitRange(bitmap.get(), 1, 15, colors, 3, RANGE_DISPLAY_ONLY), SUCCESS);
  EXPECT_FALSE(dspIsGrayDisplay(bitmap.get()));
  EXPECT_FALSE(bitmap->flags & BMF_LUT);
  EXPECT_THAT(painted(*bitmap), testing::ElementsAreArray(colors));

  const uint32_t grays[] = {gray(9), gray(7)};
  ASSERT_EQ(dspSetDisplayedBitRange(bitmap.get(), -1, -1, grays, 2, RANGE_SIGNIFICANT), SUCCESS);
  EXPECT_TRUE(dspIsGrayDisplay(bitmap.get()));
  // The table handed in is the bitmap's own, so its entries have to be read before the old table
  // is given up.
  const auto* own = reinterpret_cast<const uint32_t*>(bitmap->lut);
  ASSERT_EQ(dspSetDisplayedBitRange(bitmap.get(), -1, -1, own, 2, RANGE_SIGNIFICANT), SUCCESS);
  EXPECT_THAT(painted(*bitmap), ElementsAre(gray(9), gray(7), gray(7)));

  // When the new table cannot be allocated, the bitmap ends up with no display LUT at all; the
  // earlier one is not kept.
  const InjectedFault fault(Fault::allocation, 0);
  EXPECT_EQ(dspSetDisplayedBitRange(bitmap.get(), -1, -1, colors, 3, RANGE_SIGNIFICANT), ERR_NO_MEMORY);
  EXPECT_FALSE(hasDisplayLut(*bitmap));
}

// Twelve bits are numbered 0 to 11, so 12 is out of range. A LUT length without a LUT and an
// unknown flag are refused too, and a refused call leaves the range as it was.
TEST(DisplayedRange, RefusesWhatTheSampleCannotHave) {
  TestBitmap bitmap = blankBitmap(1, 1, 12);
  EXPECT_EQ(dspSetDisplayedBitRange(nullptr, 0, 1, nullptr, 0, 0), ERR_NOT_ALLOCATED);
  EXPECT_EQ(dspSetDisplayedBitRange(bitmap.get(), 0, 12, nullptr, 0, 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(dspSetDisplayedBitRange(bitmap.get(), 5, 4, nullptr, 0, 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(dspSetDisplayedBitRange(bitmap.get(), 0, 4, nullptr, 1, 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(dspSetDisplayedBitRange(bitmap.get(), 0, 4, nullptr, 0, 2), ERR_INVALID_PARAMETER);
  EXPECT_EQ(bitmap->displayHighBit, 11);
}

}  // namespace
}  // namespace vexo::test
