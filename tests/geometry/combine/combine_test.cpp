/*
 * Checks the bitmap combiner against a plain model that works on one sample at a time in 64-bit
 * arithmetic. modelSample applies an operation word to a sample, modelPixel does so for the
 * samples a Format describes, and noiseIn makes bitmaps with nothing outside those samples. The
 * first test runs model and combiner side by side. The later ones cover what the model leaves out:
 * stray bits, regions, overlapping moves, progress and failures.
 */
#include "geometry/combine/combine.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "geometry/region/startup.h"
#include "geometry/region_grids.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

// With the destination taken as zero, OR yields the source unchanged.
constexpr uint32_t kCopy = CMB_OR | CMB_DST_ZERO;

// Picks the form of an operand or result: 0 as it is, 1 inverted, 2 all zeros, 3 all ones. The
// product 0 * max keeps the zero an int64_t, since std::array deduces its type only from elements
// of one type.
int64_t formed(int64_t value, uint32_t form, int64_t max) { return std::array{value, max - value, 0 * max, max}[form]; }

// Reads the operation word from the bottom: bits 0-1 hold the source form, 4-5 the destination
// form, 8-11 the formula and 12-13 the result form. The last shift has no mask, so nothing may be
// set above bit 13.
int64_t modelSample(uint32_t operation, int64_t s, int64_t d, int64_t max) {
  s = formed(s, operation & 3, max);
  d = formed(d, operation >> 4 & 3, max);
  const bool oneBit = max == 1;
  // The whole array is computed whichever formula is picked, so the divisions must guard against
  // zero themselves. One-bit samples differ: a division gives the dividend even when the divisor
  // is 0, and the average rounds up, so 1 and 0 give 1.
  const int64_t results[] = {s & d,
                             s | d,
                             s ^ d,
                             d + s,
                             d - s,
                             s - d,
                             s * d / max,
                             oneBit ? d
                             : s    ? d * max / s
                                    : max,
                             oneBit ? s
                             : d    ? s * max / d
                                    : max,
                             (d + s + oneBit) / 2,
                             std::min(d, s),
                             std::max(d, s)};
  // Clamping comes before the result form: 200 + 100 at 8 bits becomes 255, which inverted gives
  // 0.
  return formed(std::clamp<int64_t>(results[operation >> 8 & 15], 0, max), operation >> 12, max);
}

// A pixel is `samples` fields of `sampleBits`, from bit `low` up.
struct Format {
  int bits, sampleBits, samples = 1, low = 0;
  bool gray = false;
};

// Bits outside the samples come out as 0, because the pixel is built up from nothing.
uint64_t modelPixel(const Format& format, uint32_t operation, uint64_t s, uint64_t d) {
  const int64_t max = (1 << format.sampleBits) - 1;
  uint64_t pixel = 0;
  for (int i = 0, at = format.low; i < format.samples; ++i, at += format.sampleBits) {
    pixel |= static_cast<uint64_t>(modelSample(operation, s >> at & max, d >> at & max, max)) << at;
  }
  return pixel;
}

// Noise with nothing outside the samples.
TestBitmap noiseIn(const Format& format, uint32_t seed) {
  TestBitmap bitmap = noiseBitmap(23, 1, format.bits, Store::user, seed);
  auto values = valuesOf(*bitmap);
  // Copying through the model is what masks the noise: with 9 bits from bit 2 up, only bits 2 to
  // 10 survive.
  for (uint64_t& value : values) value = modelPixel(format, kCopy, value, 0);
  setValues(*bitmap, values);
  if (format.gray) {
    bitmap->colorOrder = PIXORDER_GRAY;
    bitmap->lowBit = format.low;
    // The high bit is inclusive, hence the -1.
    bitmap->highBit = format.low + format.sampleBits - 1;
  }
  return bitmap;
}

TEST(Combine, EveryOperationFollowsItsFormulaAtEveryDepth) {
  const Format formats[] = {{1, 1},
                            {2, 2},
                            {3, 3},
                            {4, 4},
                            {5, 5},
                            {6, 6},
                            {7, 7},
                            {8, 8},
                            {16, 5, 3},
                            {24, 8, 3},
                            {32, 8, 4},
                            {48, 16, 3},
                            {64, 16, 4},
                            {12, 12, 1, 0, true},
                            {12, 9, 1, 2, true},
                            {16, 16, 1, 0, true},
                            {16, 10, 1, 3, true}};
  for (const Format& format : formats) {
    TestBitmap source = noiseIn(format, 1), destination = noiseIn(format, 2);
    const auto s = valuesOf(*source), d = valuesOf(*destination);
    const Bytes before = pixelsOf(*destination);
    for (uint32_t n = 0; n < 4 * 4 * 12 * 4; ++n) {
      // Unpacks n into the four fields, so that 768 steps meet each combination once. For n = 500
      // the source form is 0, the destination form 1, the formula 7 and the result form 2, which
      // makes 0x2710.
      const uint32_t operation = n % 4 | n / 4 % 4 << 4 | n / 16 % 12 << 8 | n / 192 << 12;
      // The different periods vary how the two sides are aligned. The spans reach at most column 6
      // + 13 = 19 and 8 + 13 = 21, inside the 23 pixels.
      const int left = n % 7, sourceLeft = n % 9, width = 1 + n % 13;
      // Each operation has to start from the same pixels, as the one before has overwritten them.
      setPixels(*destination, before);
      ASSERT_EQ(imgCombineBitmaps(destination.get(), left, 0, width, 1, source.get(), sourceLeft, 0, operation),
                SUCCESS);
      auto expected = d, actual = valuesOf(*destination);
      for (int i = 0; i < width; ++i) {
        expected[left + i] = modelPixel(format, operation, s[sourceLeft + i], d[left + i]);
        // The sixteenth bit belongs to no sample, so it is left out here and has its own test
        // below.
        if (format.sampleBits == 5) actual[left + i] &= 0x7FFF;
      }
      ASSERT_EQ(actual, expected) << format.bits << " bits, operation " << std::hex << operation;
    }
  }
}

TEST(Combine, BitsOutsideTheSamplesFollowTheFormat) {
  const auto combined = [](const Format& format, uint64_t value, uint32_t operation) {
    TestBitmap bitmap = noiseIn(format, 1);
    setValues(*bitmap, std::vector<uint64_t>(23, value));
    // Source and destination are neighbouring pixels of one bitmap, so both operands hold the same
    // value.
    EXPECT_EQ(imgCombineBitmaps(bitmap.get(), 0, 0, 1, 1, bitmap.get(), 1, 0, operation), SUCCESS);
    return valuesOf(*bitmap)[0];
  };
  // All three samples are 16, and 16 + 16 stops at 31. The top bit is set in both operands and
  // still comes out clear, whereas the inverted result below sets it.
  EXPECT_EQ(combined({16, 5, 3}, 0xC210, CMB_ADD), 0x7FFFu);
  EXPECT_EQ(combined({16, 5, 3}, 0x4210, CMB_ADD | CMB_RESULT_NOT), 0x8000u);
  // The sample is 0x80, and 128 * 128 / 255 is 64, or 0x40, stored from bit 4 up. The set bits on
  // either side of the sample are cleared.
  EXPECT_EQ(combined({16, 8, 1, 4, true}, 0xF80F, CMB_MULTIPLY), 0x0400u);
  EXPECT_EQ(combined({16, 8, 1, 4, true}, 0xF80F, CMB_OR), 0x0800u);
}

TEST(Combine, BothRegionsHoldBetweenAnyTwoPerspectives) {
  imgInstallRegionHooks();
  for (uint32_t n = 0; n < 64; ++n) {
    TestBitmap destination = noiseBitmap(21, 14, 3, kPlainStores[n % 6], n);
    TestBitmap source = noiseBitmap(12, 17, 3, kPlainStores[n / 6 % 6], n + 100);
    ASSERT_EQ(setGrid(*destination, randomGrid(21, 14, n)), SUCCESS);
    ASSERT_EQ(setGrid(*source, randomGrid(12, 17, n + 1)), SUCCESS);
    // The 64 rounds pair each of the eight perspectives with each other one and with itself.
    destination->viewPerspective = 1 + n % 8;
    source->viewPerspective = 1 + n / 8;
    const Grid d = shownPixels(*destination), s = shownPixels(*source);
    const Grid inD = shownRegion(*destination), inS = shownRegion(*source);

    ASSERT_EQ(imgCombineBitmaps(destination.get(), 2, -1, 16, 13, source.get(), -3, 2, CMB_XOR), SUCCESS);
    EXPECT_EQ(shownPixels(*destination), makeGrid(d.width, d.height,
                                                  [&](int x, int y) {
                                                    // Destination column 2 meets source column -3 and
                                                    // row -1 meets row 2, hence x - 5 and y + 3. The
                                                    // rectangle ends before column 18 (2 + 16) and row
                                                    // 12 (-1 + 13).
                                                    const bool reached =
                                                        x < 18 && y < 12 && inD.at(x, y) && inS.at(x - 5, y + 3);
                                                    return d.at(x, y) ^ (reached ? s.at(x - 5, y + 3) : 0);
                                                  }))
        << n;
    EXPECT_EQ(shownRegion(*destination), inD);
  }
}

TEST(Combine, ABitmapCanBeMovedOntoItself) {
  for (const Store store : {Store::mapped, Store::global, Store::fileTiles, Store::runs, Store::bands}) {
    for (int n = 0; n < 9; ++n) {
      // Shifts by -3, 0 or 3 columns and by -1, 0 or 1 row, so source and destination overlap in
      // each direction. A combiner that read pixels it had already overwritten would fail here.
      const int dx = 3 * (n % 3 - 1), dy = n / 3 - 1;
      TestBitmap bitmap = noiseBitmap(30, 8, 1, store);
      const Grid old = shownPixels(*bitmap);
      // The huge size is cut down to the bitmap. Pixels whose source would lie outside it keep
      // their old value.
      ASSERT_EQ(imgCombineBitmaps(bitmap.get(), 0, 0, INT32_MAX, INT32_MAX, bitmap.get(), dx, dy, kCopy), SUCCESS);
      EXPECT_EQ(shownPixels(*bitmap),
                makeGrid(30, 8, [&](int x, int y) { return old.at(x + dx, y + dy, old.at(x, y)); }));
    }
  }
}

TEST(Combine, ReportsProgressAndKeepsTheRowsDoneWhenStopped) {
  TestBitmap bitmap = blankBitmap(1, 4, 8);
  for (const uint32_t operation : {uint32_t{CMB_SRC_ONES}, uint32_t{CMB_XOR}}) {
    const StatusLog log;
    // The source position lies far outside the bitmap, yet the call succeeds and still reports
    // start and end.
    EXPECT_EQ(imgCombineBitmaps(bitmap.get(), 0, 0, 1, 4, bitmap.get(), INT32_MIN, INT32_MAX, operation), SUCCESS);
    EXPECT_THAT(log.percents(), testing::ElementsAre(0, 100));
  }
  const StatusLog log(50);
  // A null source is accepted because a result of all ones needs none. Each of the four rows is
  // worth 25 percent, so stopping at 50 leaves two rows written.
  EXPECT_EQ(imgCombineBitmaps(bitmap.get(), 0, 0, 1, 4, nullptr, 0, 0, CMB_RESULT_ONES), StatusLog::kStopped);
  EXPECT_THAT(log.percents(), testing::ElementsAre(0, 25, 50));
  EXPECT_THAT(valuesOf(*bitmap), testing::ElementsAre(255, 255, 0, 0));
}

TEST(Combine, RefusesWhatItCannotCombineAndReportsFailedRows) {
  TestBitmap bitmap = blankBitmap(4, 4, 24, Store::disk), other = noiseBitmap(4, 4, 24), shallow = blankBitmap(4, 4, 8);
  const auto combine = [&](BitmapDesc* source, uint32_t operation) {
    return imgCombineBitmaps(bitmap.get(), 0, 0, 4, 4, source, 0, 0, operation);
  };
  // Each word has a bit outside the defined fields, except 0xC00, which selects formula 12, one
  // past the last.
  for (const uint32_t word : {0x4, 0x40, 0xC00, 0x4000, 0x10000}) {
    EXPECT_EQ(combine(other.get(), word), ERR_INVALID_PARAMETER);
  }
  EXPECT_EQ(combine(nullptr, CMB_ADD), ERR_INVALID_PARAMETER);
  EXPECT_EQ(combine(shallow.get(), CMB_ADD), ERR_INVALID_PARAMETER);

  other->viewPerspective = PERSP_RIGHT_TOP;
  // The turned copy of the source may get by with other storage.
  const auto check = [&](int32_t code) {
    // Adding to a black destination gives the source itself, so a run that succeeds in spite of a
    // fault must show the source's picture. The pixels are cleared afterwards for the next run.
    EXPECT_TRUE(code < 0 || shownPixels(*bitmap) == shownPixels(*other)) << code;
    setValues(*bitmap, std::vector<uint64_t>(16));
  };
  for (const Fault fault : {Fault::write, Fault::allocation}) {
    setValues(*bitmap, std::vector<uint64_t>(16));
    EXPECT_GT(failEachInTurn(
                  fault, [&] { return combine(other.get(), CMB_ADD); }, check),
              3);
  }
  other->colorOrder = PIXORDER_RGB;
  EXPECT_EQ(combine(other.get(), CMB_ADD), ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vexo::test
