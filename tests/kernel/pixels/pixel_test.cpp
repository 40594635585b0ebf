/*
 * Stores colours through the pixel entry points and compares the raw values left in a one-row
 * bitmap with hand-worked numbers, then reads them back as colours. rowOf builds each such bitmap
 * from a Format and a list of raw pixel values, and giveLut adds a lookup table where a test needs
 * one. The second half counts distinct colours through usedColors, which returns the reported
 * count followed by the delivered colours, so one matcher covers both. Tests that set a region
 * install RectangleRegionHooks before any pixel of that bitmap is touched.
 */
#include "kernel/pixels/pixel.h"

#include <gmock/gmock.h>

#include "kernel/palette/palette.h"
#include "kernel/pixels/used_colors.h"
#include "kernel/region_fixture.h"
#include "support/bitmaps.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

// With both bits at -1 a gray value spans its full depth, as the 4095 for 12-bit white shows. A
// window such as 2 to 9 holds an 8-bit value shifted left by 2.
struct Format {
  int bits;
  uint32_t order = PIXORDER_BGR;
  int lowBit = -1;
  int highBit = -1;
};

TestBitmap rowOf(Format format, const std::vector<uint64_t>& values) {
  auto bitmap = blankBitmap(values.size(), 1, format.bits, Store::user);
  bitmap->colorOrder = format.order;
  bitmap->lowBit = format.lowBit;
  bitmap->highBit = format.highBit;
  setValues(*bitmap, values);
  return bitmap;
}

// The entry count must match the gray window: 4 bits give 16 entries, and a wider window makes the
// bitmap unusable for colour calls.
void giveLut(BitmapDesc& bitmap, uint32_t bits) {
  bitmap.lut = imgCopyFixedPalette(bits);
  bitmap.lutEntries = 1 << bits;
  bitmap.flags |= BMF_LUT;
}

TEST(Pixel, ColoursAreStoredFilledAndReadInEveryFormat) {
  constexpr uint32_t kLevel = COLOR_GRAY_LEVEL;
  // Colours are 0x00BBGGRR, while stored is the raw pixel value. An index is cut to the depth, so
  // 0xAA in 7 bits becomes 0x2A. A gray level keeps its top bits, so level 16 in 12 bits is 16 >>
  // 4 = 1. What is read can differ from what was set, because it comes from the stored value:
  // 0x10F0F0 in 3 bits lands on entry 6 and reads as pure yellow.
  const struct {
    Format format;
    uint32_t color;
    uint64_t stored;
    uint32_t read;
  } cases[] = {
      {{1}, COLOR_INDEX | 3, 1, 0xFFFFFF},
      {{2}, kLevel | 0xA000, 2, 0xAAAAAA},
      {{3}, 0x10F0F0, 6, 0x00FFFF},
      {{4}, 0x0000F0, 9, 0x0000FF},
      {{7}, COLOR_INDEX | 0xAA, 0x2A, 0xAA4955},
      {{8, PIXORDER_GRAY}, kLevel | 0xFF00, 255, 0xFFFFFF},
      {{12, PIXORDER_GRAY}, 0xFFFFFF, 4095, kLevel | 65535},
      {{12, PIXORDER_GRAY}, kLevel | 16, 1, kLevel | 16},
      {{16, PIXORDER_GRAY}, kLevel | 0x1234, 0x1234, kLevel | 0x1234},
      {{16, PIXORDER_GRAY, 2, 9}, 0x404040, 0x40 << 2, kLevel | 0x4040},
      {{16}, 0x0800FF, 0x7C01, 0x0800FF},
      {{16, PIXORDER_RGB}, 0x08FF00, 0x07E0, 0x08FF00},
      {{24}, 0x102030, 0x302010, 0x102030},
      {{24, PIXORDER_RGB}, kLevel | 0x8000, 0x808080, 0x808080},
      {{24, PIXORDER_WIDE_RGB}, 0x0000FF, 0x851705, 0x0100FE},
      {{32, PIXORDER_RGB}, 0x102030, 0x102030, 0x102030},
      {{48}, 0x102030, 0x303020201010, 0x102030},
      {{48, PIXORDER_WIDE_RGB}, 0xFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFF},
      {{64, PIXORDER_RGB}, 0x102030, 0x101020203030, 0x102030},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::Message() << each.format.bits << " bits, order " << each.format.order);
    // Below 8 bits these columns share bytes with their neighbours, and at 12 bits odd columns
    // start in mid-byte. Comparing the whole row shows that setting one pixel leaves the other
    // four at zero.
    for (const int column : {0, 2, 3, 4}) {
      std::vector<uint64_t> expected(5);
      auto bitmap = rowOf(each.format, expected);
      ASSERT_EQ(imgSetPixelColor(bitmap.get(), 0, column, each.color), SUCCESS);
      expected[column] = each.stored;
      EXPECT_EQ(valuesOf(*bitmap), expected);
      EXPECT_EQ(imgGetPixelColor(bitmap.get(), 0, column), each.read);
    }
    auto bitmap = rowOf(each.format, {0, 0, 0, 0, 0});
    ASSERT_EQ(imgFillColorRow(bitmap.get(), each.color, bitmap->data, 5), SUCCESS);
    EXPECT_THAT(valuesOf(*bitmap), testing::Each(each.stored));
  }
}

// The same colour gives 0x010101 when filled and 0xAA010101 when set, so the two calls are not
// interchangeable on 32-bit pixels that carry a fourth byte.
TEST(Pixel, SettingKeepsAFourthChannelAndFillingClearsIt) {
  auto bitmap = rowOf({32}, {0xAA000000, 0xAA000000});
  imgFillColorRow(bitmap.get(), 0x010101, bitmap->data, 1);
  imgSetPixelColor(bitmap.get(), 0, 1, 0x010101);
  EXPECT_THAT(valuesOf(*bitmap), ElementsAre(0x010101, 0xAA010101));
}

TEST(Pixel, DeepGrayGoesThroughItsLutAndTakesIndicesAsLevels) {
  // Bits 4 to 7 hold the value, so a pixel of value 5 is stored as 0x50. Each call below covers
  // fewer columns than the one before, which leaves one column showing the result of each.
  auto bitmap = rowOf({12, PIXORDER_GRAY, 4, 7}, {0, 0, 0, 0});
  imgFillColorRow(bitmap.get(), COLOR_LEVEL_12 | 0x5FFF, bitmap->data, 4);
  // The index is taken as a 12-bit level, of which the window keeps the top four bits: 0x3FF >> 8
  // = 3, stored as 0x30.
  imgFillColorRow(bitmap.get(), COLOR_INDEX | 0x3FF, bitmap->data, 3);
  giveLut(*bitmap, 4);
  // With a LUT the nearest entry is stored instead of a brightness: green is entry 10, hence 0xA0,
  // and the near-red below is entry 9, hence 0x90.
  imgFillColorRow(bitmap.get(), 0x00FF00, bitmap->data, 2);
  imgSetPixelColor(bitmap.get(), 0, 0, 0x0000F0);
  EXPECT_THAT(valuesOf(*bitmap), ElementsAre(0x90, 0xA0, 0x30, 0x50));
  EXPECT_EQ(imgGetPixelColor(bitmap.get(), 0, 0), 0x0000FFu);

  // Bits 4 to 8 allow 32 values against 16 entries, so reading and setting are both refused.
  bitmap->highBit = 8;  // more values than the LUT has entries
  EXPECT_EQ(imgGetPixelColor(bitmap.get(), 0, 0), COLOR_INVALID);
  EXPECT_EQ(imgSetPixelColor(bitmap.get(), 0, 0, 0), ERR_INVALID_PARAMETER);
}

TEST(Pixel, NothingIsWrittenOutsideTheBitmapOrItsRegion) {
  auto bitmap = rowOf({8}, {0, 0, 0, 0});
  // The region starts at column 2 and reaches past the bitmap on the other sides, so columns 0 and
  // 1 fail for the region and columns 4 and 5 for the bitmap's width of 4.
  bitmap->region = rectangleRegion({2, -5, 50, 50});
  bitmap->flags |= BMF_REGION_NOCLIP;
  const RectangleRegionHooks hooks;
  for (int column = 0; column < 6; ++column) {
    EXPECT_EQ(imgSetPixelColor(bitmap.get(), 0, column, COLOR_INDEX | 7), column / 2 == 1 ? SUCCESS : ERR_ZERO_SIZE);
  }
  EXPECT_EQ(imgSetPixelColor(bitmap.get(), -1, 2, 0), ERR_ZERO_SIZE);
  EXPECT_THAT(valuesOf(*bitmap), ElementsAre(0, 0, 7, 7));
  EXPECT_EQ(imgGetPixelColor(bitmap.get(), 0, 4), COLOR_INVALID);
  bitmap->flags |= BMF_SIGNED;
  EXPECT_EQ(imgSetPixelColor(bitmap.get(), 0, 2, 0), ERR_SIGNED_DATA);
}

// The count, then the colours that were delivered.
std::vector<uint32_t> usedColors(const BitmapDesc& bitmap, std::optional<uint32_t> room) {
  // One zeroed element more than the room announced acts as a guard: it must still be zero after
  // the call. Without a room the array pointer is null, which asks for the count alone.
  std::vector<RGBQUAD> colors(room.value_or(0) + 1);
  uint32_t count = room.value_or(0);
  EXPECT_EQ(imgGetUsedColors(&bitmap, &count, room ? colors.data() : nullptr), SUCCESS);
  std::vector<uint32_t> result{count};
  for (uint32_t i = 0; i < std::min(count, room.value_or(0)); ++i) result.push_back(colorValueOf(colors[i]));
  EXPECT_EQ(colorValueOf(colors.back()), 0u);
  return result;
}

TEST(UsedColors, AreDeliveredInTheOrderMet) {
  const auto rgb = rowOf({24}, {0x010203, 9, 0x010203, 8, 7, 6});
  // Five colours are present, but with a buffer the search ends at the first that does not fit:
  // room for 3 reports 4, and room for 0 reports 1. The null buffer below gives the full 5.
  EXPECT_THAT(usedColors(*rgb, 3), ElementsAre(4, 0x030201, 0x090000, 0x080000));
  EXPECT_THAT(usedColors(*rgb, 0), ElementsAre(1));
  EXPECT_THAT(usedColors(*rgb, {}), ElementsAre(5));
  // The top bit of a 16-bit pixel carries no colour, so 0x7FFF and 0xFFFF are both white.
  EXPECT_THAT(usedColors(*rowOf({16}, {0x7FFF, 0xFFFF, 1}), 9), ElementsAre(2, 0xFFFFFF, 0x080000));
  // Only the high byte of each 16-bit channel counts here, so these two pixels are one colour.
  EXPECT_THAT(usedColors(*rowOf({48, PIXORDER_WIDE_RGB}, {0x010002000300, 0x01FF02FF03FF}), 9),
              ElementsAre(1, 0x030201));
  EXPECT_THAT(usedColors(*rowOf({32, PIXORDER_RGB}, {0x00010203, 0xFF010203}), 9), ElementsAre(1, 0x010203));

  const auto gray = rowOf({12, PIXORDER_GRAY}, {0x100, 0x10F});
  // Delivered colours have 8 bits per channel, so levels 0x100 and 0x10F merge into 0x101010. The
  // count without a buffer keeps them apart as 2.
  EXPECT_THAT(usedColors(*gray, 9), ElementsAre(1, 0x101010));
  EXPECT_THAT(usedColors(*gray, {}), ElementsAre(2));
  auto narrow = rowOf({16, PIXORDER_GRAY, 0, 3}, {15, 1});
  EXPECT_THAT(usedColors(*narrow, 9), ElementsAre(2, 0xFFFFFF, 0x111111));
  giveLut(*narrow, 4);
  EXPECT_THAT(usedColors(*narrow, 9), ElementsAre(2, 0xFFFFFF, 0x000080));

  auto paletted = rowOf({3}, {5, 1, 2});
  // Duplicate palette entries count once: values 5 and 1 now give the same colour, and value 2 the
  // other.
  paletted->palette[5] = paletted->palette[1];
  EXPECT_THAT(usedColors(*paletted, 9), ElementsAre(2, 0xFF0000, 0x00FF00));
}

TEST(UsedColors, KeepToTheRegionAndReportProgress) {
  auto bitmap = blankBitmap(2, 4, 1, Store::disk);
  setValues(*bitmap, {0, 0, 0, 1, 0, 0, 0, 0});
  {
    const StatusLog log;
    EXPECT_THAT(usedColors(*bitmap, {}), ElementsAre(2));
    EXPECT_THAT(usedColors(*bitmap, 9), ElementsAre(2, 0, 0xFFFFFF));
    // The second row supplies the second of the two colours one bit can hold, so each call goes
    // from 25 straight to 100 without reporting 50 and 75.
    EXPECT_THAT(log.percents(), ElementsAre(0, 25, 100, 0, 25, 100));
  }
  {
    const StatusLog stop(25);
    uint32_t count = 77;
    EXPECT_EQ(imgGetUsedColors(bitmap.get(), &count, nullptr), StatusLog::kStopped);
    // A stopped count leaves the caller's variable as it was.
    EXPECT_EQ(count, 77u);
  }
  const RectangleRegionHooks hooks;
  // The right edge of 9 lies beyond the width of 2, so the region covers just the white pixel at
  // row 1, column 1.
  bitmap->region = rectangleRegion({1, 1, 9, 2});
  EXPECT_THAT(usedColors(*bitmap, 9), ElementsAre(1, 0xFFFFFF));
  // Rows 7 and 8 lie below the four rows of the bitmap, which leaves no pixels and a count of 0
  // rather than an error.
  bitmap->region->bounds = {0, 7, 2, 9};
  EXPECT_THAT(usedColors(*bitmap, 9), ElementsAre(0));
}

}  // namespace
}  // namespace vexo::test
