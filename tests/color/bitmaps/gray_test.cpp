/*
 * Checks clrConvertToGray pixel by pixel against arithmetic repeated here, then checks what a
 * conversion must leave alone. Expected values are read from the bitmap first, because grayValues
 * takes it over and converts it in place. Colours are weighed to gray, while 12 and 16-bit gray
 * goes through its bit range and LUT. The last test drives refusals, a stop and injected faults
 * through one bitmap.
 */
#include "color/bitmaps/gray.h"

#include <gmock/gmock.h>

#include "color/fixtures.h"
#include "kernel/base/memory.h"
#include "kernel/descriptor/region.h"
#include "kernel/palette/palette.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

std::vector<uint64_t> grayValues(TestBitmap bitmap, int bits) {
  EXPECT_EQ(clrConvertToGray(bitmap.get(), bits), SUCCESS);
  EXPECT_EQ(bitmap->bitsPerPixel, bits);
  EXPECT_EQ(imgGetGrayKind(bitmap.get()), GRAY_RISING);
  EXPECT_TRUE(bitmap->lowBit == 0 && bitmap->highBit == bits - 1 && !hasLut(*bitmap));
  return valuesOf(*bitmap);
}

// Of three channels that have `bits` each; the outer one that has the weight 2 is the higher.
uint64_t weighed(uint64_t pixel, int bits) {
  // Shifts bind tighter than the mask here. The weights add up to 8 and the 4 rounds, so with 8
  // bits 0xFF0000 gives 514 / 8 = 64 and 0x00FF00 gives 1279 / 8 = 159.
  const uint64_t mask = (1 << bits) - 1;
  return (2 * (pixel >> 2 * bits & mask) + 5 * (pixel >> bits & mask) + (pixel & mask) + 4) / 8;
}

TEST(ConvertToGray, ColorsOfEveryDepthAreWeighedAndStretched) {
  for (const int from : kAllDepths) {
    if (from == 12) continue;
    for (const int to : {8, 12, 16}) {
      TestBitmap bitmap = noiseBitmap(13, 3, from);
      if (from == 24) bitmap->colorOrder = to == 8 ? PIXORDER_RGB : PIXORDER_WIDE_RGB;
      std::vector<uint64_t> expected = from >= 48 ? valuesOf(*bitmap) : shownColors(*bitmap);
      // Channels of 16 bits are weighed at full depth and then lose low bits; narrower ones are
      // weighed as 8 bits and stretched, so gray 128 becomes 128 * 4095 / 255 = 2055 at 12 bits.
      for (uint64_t& v : expected) v = from >= 48 ? weighed(v, 16) >> (16 - to) : weighed(v, 8) * ((1 << to) - 1) / 255;
      EXPECT_EQ(grayValues(std::move(bitmap), to), expected) << from << " to " << to;
    }
  }
}

TEST(ConvertToGray, DeepGrayGoesThroughItsRangeAndItsLut) {
  for (const int from : {12, 16}) {
    for (const int to : {8, 12, 16}) {
      for (const bool withLut : {false, true}) {
        TestBitmap bitmap = grayBitmap(13, 3, from);
        // Bits 1 to 10 make a ten-bit value up to 1023, more than the 600 LUT entries, so values
        // from 600 up must take the last entry.
        bitmap->lowBit = 1;
        bitmap->highBit = 10;
        const Colors lut = distinctColors(600);
        if (withLut) setLut(*bitmap, lut);
        std::vector<uint64_t> expected = valuesOf(*bitmap);
        for (uint64_t& v : expected) {
          v = v >> 1 & 1023;
          const uint64_t full = (1 << to) - 1;
          // Without a LUT, 8 bits come from a shift and not from scaling: 1022 gives 255, where
          // 1022 * 255 / 1023 would give 254.
          v = withLut ? weighed(lut[std::min<size_t>(v, 599)], 8) * full / 255 : to == 8 ? v >> 2 : v * full / 1023;
        }
        EXPECT_EQ(grayValues(std::move(bitmap), to), expected) << from << " to " << to;
      }
    }
  }
}

TEST(ConvertToGray, GrayOfTheSameDepthIsLeftAlone) {
  TestBitmap bitmap = grayBitmap(5, 5, 16);
  const uint8_t* data = bitmap->data;
  const StatusLog log(0);
  EXPECT_EQ(clrConvertToGray(bitmap.get(), 16), SUCCESS);
  EXPECT_EQ(bitmap->data, data);
  // Progress still runs from start to end although no pixel is touched.
  EXPECT_THAT(log.percents(), ElementsAre(0, 100));
}

TEST(ConvertToGray, KeepsTheRegionAndTheOverlays) {
  TestBitmap bitmap = noiseBitmap(1, 5, 1, Store::disk);
  addOverlay(*bitmap);
  bitmap->region = static_cast<BitmapRegion*>(imgGlobalAllocLocked(sizeof(BitmapRegion), TRUE));
  const BitmapDesc before = *bitmap;
  ASSERT_EQ(clrConvertToGray(bitmap.get(), 8), SUCCESS);
  EXPECT_EQ(bitmap->region, before.region);
  EXPECT_EQ(bitmap->overlays, before.overlays);
  EXPECT_TRUE(bitmap->flags & BMF_DISK);
}

TEST(ConvertToGray, RefusalsStopsAndFailuresLeaveTheBitmap) {
  TestBitmap bitmap = noiseBitmap(7, 4, 12, Store::disk);
  const Bytes before = pixelsOf(*bitmap);
  const auto convert = [&] { return clrConvertToGray(bitmap.get(), 8); };
  EXPECT_EQ(clrConvertToGray(nullptr, 8), ERR_NOT_ALLOCATED);
  EXPECT_EQ(clrConvertToGray(bitmap.get(), 10), ERR_INVALID_PARAMETER);
  EXPECT_EQ(clrConvertToGray(bitmap.get(), 24), ERR_INVALID_BITS);
  bitmap->flags ^= BMF_SIGNED;
  EXPECT_EQ(convert(), ERR_SIGNED_DATA);
  bitmap->flags ^= BMF_SIGNED;
  // High bit 2 lies below low bit 3, and 12 lies past the top bit 11 of a 12-bit sample.
  for (const int highBit : {2, 12}) {
    bitmap->lowBit = 3;
    bitmap->highBit = highBit;
    EXPECT_EQ(convert(), ERR_INVALID_PARAMETER);
  }
  bitmap->highBit = 11;
  {
    const StatusLog log(50);
    EXPECT_EQ(convert(), StatusLog::kStopped);
  }
  {
    const InjectedFault fault(Fault::fullDisk, 2);
    EXPECT_NE(convert(), SUCCESS);
  }
  // The copy dates from before the first refusal, so damage by the earlier stop or disk fault
  // would show here too.
  const auto unchanged = [&](int32_t code) { EXPECT_TRUE(code != SUCCESS && pixelsOf(*bitmap) == before); };
  EXPECT_GT(failEachInTurn(Fault::allocation, convert, unchanged), 2);
}

}  // namespace
}  // namespace vexo::test
