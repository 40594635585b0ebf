/*
 * Checks how a bitmap's bit range is reset and completed, and how signed samples become unsigned
 * by turning negative ones into zero. The conversion works on samples, on separate channels or on
 * the palette, depending on the depth. The signed flag is the state to watch: it tells whether the
 * work is still to be done.
 */
#include "color/bitmaps/sample_range.h"

#include <gmock/gmock.h>

#include "color/fixtures.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

TEST(SampleRange, ResettingFreesTheLut) {
  // The expected maximum is that of a whole pixel up to 24 bits, of one channel at 48 bits, and 0
  // at 32 and 64.
  for (const auto& [bits, maxValue] : {std::pair(12, 4095), {24, 0xFFFFFF}, {32, 0}, {48, 65535}, {64, 0}}) {
    TestBitmap bitmap = blankBitmap(1, 1, bits);
    bitmap->lowBit = bitmap->displayHighBit = bitmap->minValue = 3;
    setLut(*bitmap, {1, 2});
    clrResetBitRange(bitmap.get());
    EXPECT_EQ(bitmap->maxValue, maxValue);
    EXPECT_EQ(bitmap->displayHighBit, bits - 1);
    EXPECT_TRUE(bitmap->lowBit == 0 && bitmap->minValue == 0 && !bitmap->lut && bitmap->lutEntries == 0);
  }
}

TEST(SampleRange, OpenLimitsAreCompleted) {
  TestBitmap bitmap = blankBitmap(1, 1, 12);
  // A limit of -1 is open. It is filled in from the depth, here as 0 and 11, and the result 4 is
  // the 12 bits of the range less the 8 wanted.
  bitmap->lowBit = bitmap->highBit = -1;
  uint32_t mask = 0, shift = 0;
  EXPECT_EQ(clrCalcBitmapBitRange(bitmap.get(), 8, &mask, &shift), 4u);
  EXPECT_EQ(mask, 255u);
  EXPECT_TRUE(bitmap->lowBit == 0 && bitmap->highBit == 11);
}

TEST(ConvertToUnsigned, NegativeSamplesAndChannelsBecomeZero) {
  // The top bit of each sample or channel is its sign. In 0x80FF7F the bytes 0x80 and 0xFF are
  // negative and become 0, while 0x7F stays.
  const struct {
    int bits;
    std::vector<uint64_t> in, out;
  } kCases[] = {
      {12, {0x800, 0x7FF, 0x123, 0xFFF, 0xABC}, {0, 0x7FF, 0x123, 0, 0}},
      {16, {0x8000, 0x7FFF}, {0, 0x7FFF}},
      {24, {0x80FF7F}, {0x00007F}},
      {32, {0xFF018002}, {0x00010002}},
      {48, {0x80007FFF00FF}, {0x00007FFF00FF}},
      {64, {0xFFFF000180000080}, {0x0000000100000080}},
  };
  for (const auto& c : kCases) {
    TestBitmap bitmap = bitmapOf(c.bits, c.in);
    // Only gray 16-bit samples are converted; five-bit colours keep their data and their flag.
    if (c.bits == 16) bitmap->colorOrder = PIXORDER_GRAY;
    bitmap->flags |= BMF_SIGNED;
    ASSERT_EQ(clrConvertToUnsigned(bitmap.get()), SUCCESS);
    EXPECT_EQ(valuesOf(*bitmap), c.out) << c.bits;
    EXPECT_FALSE(bitmap->flags & BMF_SIGNED);
  }
}

TEST(ConvertToUnsigned, APaletteBitmapChangesOnlyItsPalette) {
  for (int bits = 1; bits <= 8; ++bits) {
    const std::vector<uint64_t> indices{(1u << bits) - 1, 0};
    TestBitmap bitmap = bitmapOf(bits, indices);
    // Red 0x82 and blue 0xC8 are negative as signed bytes and green 0x64 is not, which leaves
    // 0x006400.
    setPalette(*bitmap, {0x8264C8});
    bitmap->flags |= BMF_SIGNED;
    ASSERT_EQ(clrConvertToUnsigned(bitmap.get()), SUCCESS);
    EXPECT_THAT(colorsOf(bitmap->palette, bitmap->colors), ElementsAre(0x006400));
    EXPECT_EQ(valuesOf(*bitmap), indices);
  }
}

TEST(ConvertToUnsigned, UnsignedDataAndFiveBitColorsAreLeftAlone) {
  for (const auto& [bits, sign] : {std::pair<int, uint32_t>(24, 0), {16, BMF_SIGNED}}) {
    TestBitmap bitmap = bitmapOf(bits, {0xFFFF});
    bitmap->flags |= sign;
    EXPECT_EQ(clrConvertToUnsigned(bitmap.get()), SUCCESS);
    EXPECT_THAT(valuesOf(*bitmap), ElementsAre(0xFFFF));
    EXPECT_EQ(bitmap->flags & BMF_SIGNED, sign);
  }
}

TEST(ConvertToUnsigned, StaysSignedUntilEveryRowIsDone) {
  TestBitmap bitmap = noiseBitmap(9, 4, 12, Store::disk);
  bitmap->flags |= BMF_SIGNED;
  {
    const StatusLog log(50);
    EXPECT_EQ(clrConvertToUnsigned(bitmap.get()), StatusLog::kStopped);
  }
  {
    const InjectedFault fault(Fault::write, 3);
    EXPECT_NE(clrConvertToUnsigned(bitmap.get()), SUCCESS);
  }
  // Rows done before a stop or a failure hold no negative samples any more, so a second run does
  // not change them. That is why the flag may stay set until the end and the call can be repeated.
  EXPECT_TRUE(bitmap->flags & BMF_SIGNED);
  EXPECT_EQ(clrConvertToUnsigned(bitmap.get()), SUCCESS);
  EXPECT_THAT(valuesOf(*bitmap), testing::Each(testing::Lt(0x800u)));
}

}  // namespace
}  // namespace vexo::test
