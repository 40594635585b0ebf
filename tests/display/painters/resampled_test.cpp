/*
 * Reduces pictures to half size with the resampling modes and checks which colours come out. One
 * test uses blocks of equal pixels, where filtering and nearest sampling agree, to check placement
 * for stored and buffered rows alike. The others use single rows through halved, where each device
 * pixel mixes two neighbours, so the expected means can be worked out by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "display/displayed_range.h"
#include "display/fixtures.h"
#include "display/paint_lut.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

// Halving a picture of 2 x 2 blocks mixes nothing, so a filter must show what nearest sampling does.
TEST(ResampledPaint, ShowsEveryLayoutInPlaceAndInItsColours) {
  const ScopedDisplayMode mode(kAllModes, DISP_RESAMPLE_AVERAGE);
  forEveryLayout(21, 13, [](BitmapDesc& bitmap) {
    auto values = valuesOf(bitmap);
    for (size_t i = 0; i < values.size(); ++i) {
      // Columns 1 and 2 take column 1, columns 3 and 4 take column 3, and rows likewise, so blocks
      // start at odd coordinates, as the source corner (3, 1) does. At 0 the unsigned subtraction
      // wraps, and the remainder keeps the index in range.
      values[i] = values[((i / 21 - 1) | 1) % 13 * 21 + ((i % 21 - 1) | 1) % 21];
    }
    setValues(bitmap, values);
    const Bytes rows = pixelsOf(bitmap);
    const PaintRects rects{{3, 1, 25, 13}, {0, 0, 21, 11}, placeFor(bitmap, 1, 2, 11, 6), {2, 3, 14, 14}};
    Canvas expected(14, 14);
    paintModel(expected, bitmap, rects);
    MemoryDevice stored(14, 14);
    MemoryDevice buffered(14, 14);
    ASSERT_EQ(paint(stored, bitmap, rects), SUCCESS);
    ASSERT_EQ(paintRows(buffered, bitmap, rects, rows.data(), 0, 13), SUCCESS);
    // A 5-bit channel may be widened without its low bits.
    EXPECT_EQ(difference(stored.canvas, expected, bitmap.bitsPerPixel == 16 ? 7 : 0), "");
    EXPECT_EQ(difference(buffered.canvas, stored.canvas), "");
  });
}

std::vector<uint32_t> halved(const BitmapDesc& bitmap) {
  const ScopedDisplayMode mode(kAllModes, DISP_RESAMPLE);
  MemoryDevice device(bitmap.width / 2, 1);
  EXPECT_EQ(paint(device, bitmap, wholeInto(bitmap, {0, 0, bitmap.width / 2, 1})), SUCCESS);
  return device.canvas.pixels;
}

TEST(ResampledPaint, MixesColoursThatThePaletteLacks) {
  TestBitmap bitmap = blankBitmap(2, 1, 4);
  // The palette entry is in blue, green, red order, so its half mix with black is red 50, blue
  // 100.
  bitmap->palette[1] = {200, 0, 100, 0};
  setValues(*bitmap, {0, 1});
  EXPECT_THAT(halved(*bitmap), ElementsAre(rgb(50, 0, 100)));
}

TEST(ResampledPaint, KeepsTheDisplayedRangeAndBothLuts) {
  TestBitmap deep = blankBitmap(4, 1, 12);
  setValues(*deep, {0xF10, 0xF30, 0x000, 0x080});
  ASSERT_EQ(dspSetDisplayedBitRange(deep.get(), 0, 7, nullptr, 0, RANGE_DISPLAY_ONLY), SUCCESS);
  EXPECT_THAT(halved(*deep), ElementsAre(gray(0x20), gray(0x40)));
  const uint32_t lut[] = {0x200000, 0x004000};
  ASSERT_EQ(dspSetDisplayedBitRange(deep.get(), 0, 7, lut, 2, RANGE_DISPLAY_ONLY), SUCCESS);
  // The table is indexed by the low eight bits, and levels past its end take the last entry. The
  // second pair thus mixes 0x200000 with 0x004000; mixing levels before the lookup would give
  // plain 0x004000.
  EXPECT_THAT(halved(*deep), ElementsAre(0x004000, 0x102000));

  TestBitmap ramp = blankBitmap(2, 1, 8);
  dspFillGrayColors(ramp->palette);
  setValues(*ramp, {60, 68});
  dspSetPaintGamma(ramp.get(), 200);
  // The mean of 60 and 68 is 64, which gamma 200 shows as 128; applied twice it would give about
  // 181.
  EXPECT_THAT(halved(*ramp), ElementsAre(gray(128)));
}

}  // namespace
}  // namespace vexo::test
