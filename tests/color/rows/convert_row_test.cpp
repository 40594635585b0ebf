/*
 * Compares the row converter with a slow model that handles one pixel at a time, over combinations
 * of depth, order, table, bit range and SIMD level. expectModel does this for random rows, and the
 * tests differ in the conversions and widths they feed it. Rows are converted in place, so the
 * source is kept apart for the model to read. Known values and refusals are written out by hand,
 * and the later tests cover palettes, round trips, strides and the separate gray row functions.
 */
#include "color/rows/convert_row.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <random>

#include "color/rows/gray_rows.h"
#include "color/rows/row_model.h"

namespace vexo {
namespace {

using test::Bytes;

// Depth 0 is a format of its own that takes eight bits for a pixel, as rowBytes shows.
constexpr int kDepths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64};
constexpr uint32_t kOrders[] = {PIXORDER_RGB, PIXORDER_BGR, PIXORDER_GRAY, PIXORDER_WIDE_RGB};
constexpr uint32_t kRgb = PIXORDER_RGB, kBgr = PIXORDER_BGR, kGray = PIXORDER_GRAY, kWide = PIXORDER_WIDE_RGB;

Bytes randomBytes(size_t size) {
  // Static, so successive calls continue one sequence. It starts from the default seed, which
  // makes a run repeatable as long as the order of calls stays the same.
  static std::minstd_rand random;
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() >> 8);
  return bytes;
}

// Long enough for any palette or LUT.
const RGBQUAD* randomTable() {
  // 65536 entries, one for each 16-bit value. Being static, the table outlives the conversions
  // that point to it.
  static const Bytes table = randomBytes(sizeof(RGBQUAD) << 16);
  return reinterpret_cast<const RGBQUAD*>(table.data());
}

// Rounds up to whole bytes without padding: three 12-bit pixels are 36 bits and take 5 bytes.
size_t rowBytes(int bits, uint32_t width) { return (width * (bits == 0 ? 8 : bits) + 7) / 8; }

// Goes through the public function, whereas expectModel uses RowConverter directly in order to
// choose the SIMD level.
int32_t convert(const RowConversion& c, Bytes& row, uint32_t width) {
  return clrConvertRowRange(row.data(), width, c.source.bits, c.destination.bits, c.source.order, c.destination.order,
                            c.source.palette, c.destination.palette, c.flags, c.lowBit, c.highBit);
}

uint64_t convertPixel(const RowConversion& c, uint64_t pixel) {
  // Eight bytes hold one pixel of the deepest format, so the row has room before and after the
  // conversion.
  Bytes row(8);
  test::writePixel(row.data(), 0, c.source.bits, pixel);
  EXPECT_EQ(convert(c, row, 1), SUCCESS);
  return test::readPixel(row.data(), 0, c.destination.bits);
}

// Random rows, in buffers of exactly the larger row's size, must come out as the model says, down to the bits that
// follow the last pixel.
void expectModel(const RowConversion& c, std::initializer_list<uint32_t> widths,
                 platform::SimdLevel simd = platform::bestSimdLevel()) {
  RowConverter converter(c, simd);
  // Whether a conversion is accepted depends on formats, flags and range and not on the pixel, so
  // one pixel is enough to ask.
  const bool accepted = test::modelPixel(c, 0).has_value();
  for (const uint32_t width : widths) {
    const Bytes source = randomBytes(std::max(rowBytes(c.source.bits, width), rowBytes(c.destination.bits, width)));
    Bytes row = source;
    const int32_t code = converter.convert(row.data(), width);
    // Leaving the wide order rewrites the whole source row first.
    Bytes expected = accepted && c.source.order == kWide ? row : source;
    // For a refused conversion the loop does not run, and the expected row is the source,
    // unchanged.
    for (uint32_t x = 0; accepted && x < width; ++x) {
      const uint64_t pixel = test::readPixel(source.data(), x, c.source.bits);
      test::writePixel(expected.data(), x, c.destination.bits, test::modelPixel(c, pixel).value_or(0));
    }
    // What lies beyond a row that shrank is of no account.
    if (accepted) expected.resize(rowBytes(c.destination.bits, width));
    ASSERT_TRUE(code == (accepted ? SUCCESS : ERR_INVALID_PARAMETER) &&
                std::equal(expected.begin(), expected.end(), row.begin()))
        << c.source.bits << " bits in order " << c.source.order << " to " << c.destination.bits << " bits in order "
        << c.destination.order << ", width " << width << ", flags " << c.flags << ", range " << c.lowBit << " to "
        << c.highBit << (c.source.palette ? ", with a table" : "") << ", result " << code;
    // A refusal does not depend on the width, so the first width settles it.
    if (!accepted) return;
  }
}

template <class Check>
void forEveryPairOfFormats(Check check) {
  for (const int source : kDepths) {
    for (const int destination : kDepths) {
      for (const uint32_t from : kOrders) {
        for (const uint32_t to : kOrders) check(RowConversion{{source, from}, {destination, to}});
      }
    }
  }
}

TEST(ConvertRow, EveryPairOfFormatsMatchesTheModel) {
  forEveryPairOfFormats([](RowConversion c) {
    // The short widths end at each position within a byte and leave various remainders for code
    // that takes several pixels at once.
    expectModel(c, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
    c.source.palette = randomTable();
    // Offset by 256 entries so that source and destination palettes differ; equal palettes are a
    // case of their own, tested below.
    c.destination.palette = randomTable() + 256;
    expectModel(c, {19});
  });
}

TEST(ConvertRow, LongRowsMatchTheModelAtEverySimdLevel) {
  forEveryPairOfFormats([](RowConversion c) {
    if (c.source.order == kWide || c.destination.order == kWide) return;
    if (c.source.bits <= 8) c.source.palette = randomTable();
    // 519 pixels of 1 bit are 64 bytes and 7 bits, so long rows also end inside a byte.
    if (c.source.order == c.destination.order) expectModel(c, {519});
    for (const platform::SimdLevel simd : platform::supportedSimdLevels()) {
      // Depth 0 passes this check too. 32 pixels divide evenly into blocks of a power of two,
      // while the odd 75 leaves a remainder.
      if (c.source.bits % 8 == 0 && c.destination.bits % 8 == 0) expectModel(c, {32, 75}, simd);
    }
  });
}

// The gray ramp has a short way of its own, which must give what a search of it gives.
TEST(ConvertRow, ColorsAndLutsMatchTheGrayRampAsAnyPalette) {
  std::array<RGBQUAD, 256> ramp{};
  for (uint32_t level = 0; level < ramp.size(); ++level) ramp[level] = {uint8_t(level), uint8_t(level), uint8_t(level)};
  forEveryPairOfFormats([&](RowConversion c) {
    // Source depths above 8 take their table as a LUT. They are run first without one, at each
    // SIMD level, and then with it.
    if (c.destination.bits != 8 || c.source.bits <= 8) return;
    c.destination.palette = ramp.data();
    for (const platform::SimdLevel simd : platform::supportedSimdLevels()) expectModel(c, {1, 7, 40, 75}, simd);
    c.source.palette = randomTable();
    expectModel(c, {40});
  });
}

TEST(ConvertRow, BitRangesMatchTheModel) {
  // -1 leaves a limit open, {5, 5} is a range of a single bit, and the model decides which pairs
  // are valid.
  const std::pair<int32_t, int32_t> kRanges[] = {{0, 11}, {2, 9}, {3, 7}, {1, 10}, {5, 5}, {4, -1}, {-1, 6}, {0, -1}};
  forEveryPairOfFormats([&](RowConversion c) {
    for (const auto& range : kRanges) {
      std::tie(c.lowBit, c.highBit) = range;
      for (const RGBQUAD* table : {static_cast<const RGBQUAD*>(nullptr), randomTable()}) {
        c.source.palette = table;
        c.flags = CVT_SRC_RANGE;
        // Without a deep gray source a range is not tested here; for destinations, 12-bit sources
        // also bring in the shallow gray ones.
        if (c.source.order == kGray && c.source.bits > 8) expectModel(c, {35});
        c.flags = CVT_DST_RANGE;
        if (c.destination.order == kGray && (c.destination.bits > 8 || c.source.bits == 12)) expectModel(c, {5});
      }
    }
  });
}

// Fixes results that a mistake shared by model and converter would hide. Full scale maps to full
// scale: 2048 * 65535 / 4095 is 32775 after rounding down. A destination range shifts instead, so
// 0xAB from bit 4 is 0xAB0, and from bit 8 it is cut to 0xB00 by the 12-bit sample.
TEST(ConvertRow, KnownValues) {
  // The 8-bit source with range 9 to 2 is accepted because the range does not apply to it. A
  // 12-bit source with bits 2 to 9 keeps the plain value 255 at the same depth, while 16 bits with
  // range 0 to 11 stretch 4095 to 65535. From 32 to 16 bits the fourth byte survives as the top
  // bit, 0x8000.
  const struct {
    RowConversion conversion;
    uint64_t in, out;
  } kCases[] = {
      {{{0, kGray}, {12, kGray}}, 128, 2055},
      {{{0, kGray}, {16, kBgr}}, 255, 0x7FFF},
      {{{0, kGray}, {16, kGray}, CVT_DST_RANGE, 4, 11}, 0xAB, 0xAB0},
      {{{0, kGray}, {12, kGray}, CVT_DST_RANGE, 8, 15}, 0xAB, 0xB00},
      {{{1, kRgb}, {8, kRgb}}, 1, 255},
      {{{8, kGray}, {24, kBgr}, CVT_SRC_RANGE, 9, 2}, 0xE0, 0xFF0000},
      {{{12, kGray}, {16, kGray}}, 2048, 32775},
      {{{12, kGray}, {12, kGray}, CVT_SRC_RANGE, 2, 9}, 0xFFF, 255},
      {{{12, kGray}, {1, kRgb}}, 0xF00, 1},
      {{{16, kGray}, {24, kBgr}, CVT_SRC_RANGE, 0, 3}, 15, 0xFFFFFF},
      {{{16, kGray}, {16, kGray}, CVT_SRC_RANGE, 0, 11}, 4095, 65535},
      {{{16, kGray}, {16, 7}}, 0xFFFF, 0x7FFF},
      {{{16, kBgr}, {16, kRgb}}, 0x7C00, 0x001F},
      {{{16, kBgr}, {12, kGray}}, 0x7FFF, 4080},
      {{{16, kBgr}, {32, kBgr}}, 0xFFFF, 0xFFFFFFFF},
      {{{24, kBgr}, {0, kGray}, CVT_SRC_GRAY}, 0xFF0000, 64},
      {{{24, kBgr}, {0, kGray}}, 0x00FF00, 159},
      {{{24, kBgr}, {48, kWide}}, 0xFFFFFF, 0xFFFFFFFFFFFF},
      {{{24, kWide}, {24, kRgb}}, 0xFF0000, 0x0000FF},
      {{{32, kBgr}, {16, kBgr}}, 0xC8000000, 0x8000},
      {{{32, kBgr}, {64, kRgb}}, 0x12000034, 0x1212343400000000},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(convertPixel(c.conversion, c.in), c.out)
        << c.conversion.source.bits << " to " << c.conversion.destination.bits;
  }
}

TEST(ConvertRow, RefusalsLeaveTheRow) {
  // These are unknown depths, an unknown order at 24 bits, both range flags at once, ranges on
  // 16-bit colour, and ranges that are reversed or leave the sample. INT32_MAX checks that the
  // test of the high bit does not overflow. At 16 bits an unknown order such as 7 is accepted as
  // colour, as the known values show.
  const RowConversion kCases[] = {
      {{9, kRgb}, {8, kRgb}},
      {{-1, kRgb}, {8, kRgb}},
      {{8, kRgb}, {13, kGray}},
      {{24, 3}, {24, kBgr}},
      {{24, kWide}, {24, 3}},
      {{16, kGray}, {16, kGray}, CVT_SRC_RANGE | CVT_DST_RANGE, 0, 15},
      {{16, kBgr}, {16, kGray}, CVT_SRC_RANGE, 0, 15},
      {{16, kGray}, {16, kBgr}, CVT_DST_RANGE, 0, 15},
      {{16, kGray}, {16, kGray}, CVT_SRC_RANGE, 8, 7},
      {{12, kGray}, {16, kGray}, CVT_SRC_RANGE, 12, -1},
      {{12, kGray}, {24, kBgr}, CVT_SRC_RANGE, 0, 12},
      {{16, kGray}, {12, kGray}, CVT_DST_RANGE, 0, 12},
      {{24, kBgr}, {16, kGray}, CVT_DST_RANGE, 9, 3},
      {{8, kRgb}, {16, kGray}, CVT_DST_RANGE, 0, INT32_MAX},
  };
  // 16 bytes hold two pixels of the deepest format. The row is compared once at the end, since no
  // call may have changed it.
  const Bytes source = randomBytes(16);
  Bytes row = source;
  for (const RowConversion& c : kCases) EXPECT_EQ(convert(c, row, 2), ERR_INVALID_PARAMETER) << &c - kCases;
  EXPECT_EQ(clrConvertRow(row.data(), 0, 24, 24, kBgr, kRgb, nullptr, nullptr), ERR_INVALID_PARAMETER);
  EXPECT_EQ(clrConvertRow(nullptr, 1, 24, 24, kBgr, kRgb, nullptr, nullptr), ERR_INVALID_PARAMETER);
  EXPECT_EQ(row, source);
}

TEST(ConvertRow, AnEqualPaletteKeepsDuplicateIndicesApart) {
  const RGBQUAD palette[4] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
  // 0x1B is 00 01 10 11, the indices 0 to 3. A search by colour would turn them into one index, as
  // the four entries are equal.
  Bytes row{0x1B};
  ASSERT_EQ(clrConvertRow(row.data(), 4, 2, 2, kRgb, kRgb, palette, palette), SUCCESS);
  EXPECT_EQ(row[0], 0x1B);
}

TEST(ConvertRow, WideRgbComesBackWithinTwo) {
  for (const int bits : {24, 48}) {
    const Bytes source = randomBytes(3000);
    Bytes row = source;
    // 1000 pixels need 6000 bytes at 48 bits; the way back shrinks the row to the first 3000,
    // which are compared.
    row.resize(6000);
    ASSERT_EQ(clrConvertRow(row.data(), 1000, 24, bits, kBgr, kWide, nullptr, nullptr), SUCCESS);
    ASSERT_EQ(clrConvertRow(row.data(), 1000, bits, 24, kWide, kBgr, nullptr, nullptr), SUCCESS);
    for (size_t i = 0; i < source.size(); ++i) ASSERT_NEAR(row[i], source[i], 2) << bits;
  }
}

TEST(ConvertRow, TheMaxStrideIsTheLargestPaddedRowOrUint32Max) {
  EXPECT_EQ(clrGetMaxStride(10, 1, 10, 24), 32u);
  EXPECT_EQ(clrGetMaxStride(10, 0, 10, 1), 12u);
  // The larger width is combined with the larger depth, even when they belong to different rows:
  // 10 pixels of 24 bits are 30 bytes, padded to 32.
  EXPECT_EQ(clrGetMaxStride(1, 24, 10, 1), 32u);
  EXPECT_EQ(clrGetMaxStride(1 << 27, 8, 1 << 27, 64), 1u << 30);
  // 2^29 pixels of 8 bytes would be 2^32 bytes, one more than the result can hold.
  EXPECT_EQ(clrGetMaxStride(1 << 29, 8, 1 << 29, 64), UINT32_MAX);
}

TEST(GrayRows, StretchApartAndInPlace) {
  // Seven bits from bit 3, so values stay below 128. The odd width makes a packed 12-bit row end
  // in half a byte.
  constexpr uint32_t kWidth = 301, kMask = 127, kShift = 3;
  const struct {
    decltype(&clrGray12To8Row) convert;
    int from, to;
  } kCases[] = {{clrGray12To8Row, 12, 8}, {clrGray12To12Row, 12, 12}, {clrGray12To16Row, 12, 16},
                {clrGray16To8Row, 16, 8}, {clrGray16To12Row, 16, 12}, {clrGray16To16Row, 16, 16}};
  for (const auto& c : kCases) {
    for (const RGBQUAD* lut : {static_cast<const RGBQUAD*>(nullptr), randomTable()}) {
      // Sized for the longer of the two rows. From 12 to 16 bits the row grows in place, so a
      // sample must be read before the output reaches it.
      const Bytes source = randomBytes(rowBytes(std::max(c.from, c.to), kWidth));
      Bytes apart(rowBytes(c.to, kWidth));
      Bytes inPlace = source;
      c.convert(kWidth, lut, source.data(), inPlace.data(), 0, 0);
      // The buffer still equals the source after this, which lets the conversion in place below
      // start from it.
      ASSERT_EQ(inPlace, source) << "an empty range converts nothing";
      c.convert(kWidth, lut, source.data(), apart.data(), kMask, kShift);
      c.convert(kWidth, lut, inPlace.data(), inPlace.data(), kMask, kShift);
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint64_t v = test::readPixel(source.data(), x, c.from) >> kShift & kMask;
        // The seven-bit value is stretched to the full depth and rounded down: 64 at 8 bits gives
        // 64 * 255 / 127 = 128. With a LUT, the entry's 8-bit gray is stretched from 255 instead.
        const uint64_t full = (1 << c.to) - 1;
        const uint64_t expected =
            lut ? test::modelGray(lut[v].rgbRed, lut[v].rgbGreen, lut[v].rgbBlue) * full / 255 : v * full / kMask;
        ASSERT_EQ(test::readPixel(apart.data(), x, c.to), expected) << c.from << " to " << c.to;
        ASSERT_EQ(test::readPixel(inPlace.data(), x, c.to), expected) << c.from << " to " << c.to;
      }
    }
  }
}

}  // namespace
}  // namespace vexo
