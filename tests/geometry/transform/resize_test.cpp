/*
 * Resizes and resamples small bitmaps and compares the outcome with hand-worked values or with
 * plain models written here. The helpers build a bitmap from known values, run geoResizeBitmap on
 * it in place and read the pixels back, while averagedLine, nearestOf and bilevelModel work out
 * the expected pixels on their own. The fixture at the end decorates a picture with a region and
 * overlays, and its tests check how those scale on success and that they stay put after a stop or
 * a failed allocation.
 */
#include "geometry/transform/resize.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>

#include "geometry/overlay/overlays.h"
#include "geometry/region/startup.h"
#include "geometry/region_grids.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "support/bitmaps.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using Values = std::vector<uint64_t>;

// 0 selects plain nearest-pixel copying, so loops over this array cover it along with the three
// flags.
constexpr uint32_t kMethods[] = {0, SIZE_BILEVEL, SIZE_AVERAGE, SIZE_CUBIC};

// Makes the values count as gray samples at the given depth. 8 bits need a palette of grays, since
// the values are indices there; deeper bitmaps need the gray order, or 16 bits would be read as
// colour fields, as the fiveBits case below does on purpose.
TestBitmap grayBitmap(int width, int height, int bits, const Values& values) {
  TestBitmap bitmap = blankBitmap(width, height, bits);
  RGBQUAD grays[kMaxPaletteColors];
  imgGetFixedPaletteColors(grays, 0);
  if (bits == 8) imgSetBitmapPalette(bitmap.get(), 0, kMaxPaletteColors, grays);
  if (bits > 8) bitmap->colorOrder = PIXORDER_GRAY;
  setValues(*bitmap, values);
  return bitmap;
}

// Takes the bitmap by value because the resize happens in place; a caller that needs the old
// pixels must read them before moving the bitmap in.
Values resized(TestBitmap bitmap, int width, int height, uint32_t flags) {
  EXPECT_EQ(geoResizeBitmap(bitmap.get(), width, height, flags), SUCCESS);
  return valuesOf(*bitmap);
}

// As a row, and as a column.
std::vector<Values> bothWays(const Values& line, int bits, int to, uint32_t flags) {
  const auto from = static_cast<int>(line.size());
  return {resized(grayBitmap(from, 1, bits, line), to, 1, flags),
          resized(grayBitmap(1, from, bits, line), 1, to, flags)};
}

TestBitmap bitmapOf(const Grid& grid, Store store = Store::mapped) {
  TestBitmap bitmap = blankBitmap(grid.width, grid.height, 1, store);
  setValues(*bitmap, grid.values);
  return bitmap;
}

// Truncating division picks the source pixel, so going from 4 to 16 columns repeats each one four
// times and going from 16 to 8 takes columns 0, 2, 4 and so on.
Grid nearestOf(const Grid& grid, int width, int height) {
  return makeGrid(width, height,
                  [&](int x, int y) { return grid.at(x * grid.width / width, y * grid.height / height); });
}

TEST(Resize, NearestCopiesPixelsAtEveryDepthAndInEveryStorage) {
  const auto expectNearest = [](TestBitmap bitmap, int width, int height) {
    const Values source = valuesOf(*bitmap);
    Values expected;
    for (int i = 0; i < width * height; ++i) {
      // Read from left to right this is source row y * 10 / height, times the 13 pixels of a row,
      // plus column x * 13 / width. For 30 x 4 the last output pixel comes from row 3 * 10 / 4 = 7
      // and column 29 * 13 / 30 = 12.
      expected.push_back(source[i / width * 10 / height * 13 + i % width * 13 / width]);
    }
    const int bits = bitmap->bitsPerPixel;
    EXPECT_EQ(resized(std::move(bitmap), width, height, 0), expected) << bits << " bits";
  };
  for (const int bits : kAllDepths) {
    expectNearest(noiseBitmap(13, 10, bits), 30, 4);
    expectNearest(noiseBitmap(13, 10, bits, Store::global), 5, 23);
  }
  for (const Store store : {Store::user, Store::disk, Store::fileTiles, Store::runs, Store::bands}) {
    expectNearest(noiseBitmap(13, 10, 1, store), 17, 35);
  }
}

TEST(Resize, FiltersGiveTheWorkedValuesAlongRowsAndDownColumns) {
  // Shrinking truncates the mean: (200 + 255) / 2 = 227.5 gives 227.
  EXPECT_THAT(bothWays({0, 100, 200, 255}, 8, 2, SIZE_AVERAGE), Each(ElementsAre(50, 227)));
  // Each output covers one and a half pixels: (0 + 90 / 2) / 1.5 = 30 and (90 / 2 + 180) / 1.5 =
  // 150. These are plain averages although the cubic flag is set, because the line shrinks.
  EXPECT_THAT(bothWays({0, 90, 180}, 8, 2, SIZE_CUBIC), Each(ElementsAre(30, 150)));
  EXPECT_THAT(bothWays({0, 100}, 8, 4, SIZE_AVERAGE), Each(ElementsAre(0, 0, 50, 100)));
  // Growing blends linearly between neighbours and holds the end values. At four outputs to a
  // pixel, output 2 still has the full 1000, each following one loses 250, and output 6 reaches 0.
  EXPECT_THAT(bothWays({1000, 0}, 16, 8, SIZE_AVERAGE), Each(ElementsAre(1000, 1000, 1000, 750, 500, 250, 0, 0)));
  EXPECT_THAT(bothWays({0, 10, 0}, 8, 8, SIZE_AVERAGE), Each(ElementsAre(0, 0, 5, 10, 6, 3, 0, 0)));
  EXPECT_THAT(bothWays({4095, 1, 3000, 1000}, 12, 2, SIZE_AVERAGE), Each(ElementsAre(2048, 2000)));
  EXPECT_THAT(bothWays({77}, 8, 5, SIZE_CUBIC), Each(Each(77)));
  // Index 0 of bothWays is the row and index 1 the column, so this line checks the row only and
  // the next two check the column only.
  EXPECT_THAT(bothWays({0, 0, 255, 255}, 8, 8, SIZE_CUBIC)[0], ElementsAre(0, 0, 0, 0, 128, 255, 255, 255));
  EXPECT_THAT(bothWays({0, 255, 0}, 8, 6, SIZE_CUBIC)[1], ElementsAre(0, 0, 147, 255, 147, 0));
  EXPECT_THAT(bothWays({0, 255, 0}, 8, 12, SIZE_CUBIC)[1], ElementsAre(0, 0, 0, 66, 147, 218, 255, 218, 147, 66, 0, 0));
}

// One line shrunk by spans in 1/1024 of a pixel: each output averages what it covers, weighted by coverage.
Values averagedLine(const Values& line, int to) {
  const uint64_t from = line.size();
  // The step is kept in whole units of 1/1024 pixel. For 13 to 5 it is 2 * 1024 + 614 = 2662: the
  // first output takes pixels 0 and 1 whole and 614 parts of pixel 2, and the second starts with
  // the remaining 410 parts.
  const uint64_t step = from / to * 1024 + (from * 1024 + to / 2) / to % 1024;
  Values out;
  for (uint64_t start = 0, end = step; out.size() < size_t(to); start = end, end += step) {
    const uint64_t first = start / 1024, last = std::min(end / 1024, from);
    uint64_t sum = (1024 - start % 1024) * line[first], weight = 1024 - start % 1024;
    for (uint64_t i = first + 1; i < last; ++i) sum += 1024 * line[i], weight += 1024;
    // The final span may end on or past the edge. For 10 to 7 the step is 1463 and 7 * 1463 =
    // 10241, beyond 10240, so last is 10 and line[10] must not be read.
    if (last < from) sum += end % 1024 * line[last], weight += end % 1024;
    out.push_back(std::min<uint64_t>(sum / weight, 255));
  }
  return out;
}

TEST(Resize, ResampleAverageFillsAPreparedTargetAsTheSpansSay) {
  const auto resampled = [](const Values& line, int to) {
    TestBitmap source = grayBitmap(static_cast<int>(line.size()), 1, 8, line);
    TestBitmap target = grayBitmap(to, 1, 8, Values(to));
    EXPECT_EQ(geoResampleAverage(source.get(), target.get(), sizeof(BitmapDesc)), SUCCESS);
    return valuesOf(*target);
  };
  EXPECT_THAT(resampled({0, 100, 200, 255}, 2), ElementsAre(50, 227));
  EXPECT_THAT(resampled({0, 100}, 4), ElementsAre(0, 0, 50, 100)) << "it averages, even where it grows";

  // Rows first, then columns of the shrunk rows, channel by channel.
  const TestBitmap source = noiseBitmap(13, 10, 24);
  const Values colors = valuesOf(*source);
  for (const auto& [width, height] : {std::pair{5, 4}, {6, 7}, {12, 3}}) {
    TestBitmap target = blankBitmap(width, height, 24);
    ASSERT_EQ(geoResampleAverage(source.get(), target.get(), sizeof(BitmapDesc)), SUCCESS);
    Values expected(width * height);
    for (int shift = 0; shift < 24; shift += 8) {
      std::vector<Values> rows;
      for (int y = 0; y < 10; ++y) {
        Values row;
        for (int x = 0; x < 13; ++x) row.push_back(colors[y * 13 + x] >> shift & 0xFF);
        rows.push_back(averagedLine(row, width));
      }
      // The columns are averaged from row results that were already truncated to whole values, so
      // running the passes in the other order could give different pixels.
      for (int x = 0; x < width; ++x) {
        Values column;
        for (const Values& row : rows) column.push_back(row[x]);
        const Values shrunk = averagedLine(column, height);
        for (int y = 0; y < height; ++y) expected[y * width + x] |= shrunk[y] << shift;
      }
    }
    EXPECT_EQ(valuesOf(*target), expected) << width << " x " << height;
  }

  TestBitmap target = blankBitmap(5, 4, 24);
  TestBitmap shallow = blankBitmap(5, 4, 8);
  BitmapDesc empty;
  // Each row spoils one argument of a call that would otherwise be accepted, so the code returned
  // can only come from that argument.
  const std::tuple<const BitmapDesc*, BitmapDesc*, uint32_t, int32_t> kRefused[] = {
      {nullptr, target.get(), 164, ERR_NOT_ALLOCATED},
      {source.get(), nullptr, 164, ERR_NOT_ALLOCATED},
      {source.get(), &empty, 164, ERR_NOT_ALLOCATED},
      {source.get(), target.get(), 163, ERR_STRUCT_SIZE},
      {source.get(), shallow.get(), 164, ERR_INVALID_PARAMETER}};
  for (const auto& [from, into, size, code] : kRefused) EXPECT_EQ(geoResampleAverage(from, into, size), code);
  // The size field inside the target is checked as well as the size argument, which is valid in
  // this call.
  target->size = 163;
  EXPECT_EQ(geoResampleAverage(source.get(), target.get(), 164), ERR_STRUCT_SIZE);
  target->size = sizeof(BitmapDesc);
}

TEST(Resize, ResampleChoosesItsEngineByTheFlagsAndTheSizes) {
  const TestBitmap source = noiseBitmap(13, 10, 24);
  // Each call gets a fresh target, so two engines can be compared without one seeing the pixels of
  // the other.
  const auto into = [&](int width, int height, auto engine) {
    TestBitmap target = blankBitmap(width, height, 24);
    EXPECT_EQ(engine(source.get(), target.get()), SUCCESS);
    return valuesOf(*target);
  };
  const auto byFlags = [](uint32_t flags) {
    return [flags](const BitmapDesc* from, BitmapDesc* to) { return geoResampleBitmap(from, to, flags); };
  };
  const auto average = [](const BitmapDesc* from, BitmapDesc* to) { return geoResampleAverage(from, to, to->size); };
  const auto cubic = [](const BitmapDesc* from, BitmapDesc* to) { return geoResampleCubic(from, to, to->size); };
  const Values colors = valuesOf(*source);
  Values nearest;
  for (int i = 0; i < 20 * 4; ++i) nearest.push_back(colors[i / 20 * 10 / 4 * 13 + i % 20 * 13 / 20]);

  EXPECT_EQ(into(20, 15, byFlags(SIZE_AVERAGE)), into(20, 15, average));
  EXPECT_EQ(into(20, 15, byFlags(SIZE_AVERAGE | SIZE_CUBIC)), into(20, 15, average));
  // The width shrinks and the height stays at 10, so the cubic flag leads to averaging; one
  // growing side, as in the next line, is enough for the cubic engine.
  EXPECT_EQ(into(5, 10, byFlags(SIZE_CUBIC)), into(5, 10, average)) << "no side grows";
  EXPECT_EQ(into(20, 4, byFlags(SIZE_CUBIC)), into(20, 4, cubic));
  EXPECT_EQ(into(20, 4, byFlags(SIZE_CUBIC | SIZE_BILEVEL)), into(20, 4, cubic)) << "24 bits are not black and white";
  // Guards the comparisons above: if both engines agreed at this size, equality with one of them
  // would not show which had run.
  EXPECT_NE(into(20, 4, average), into(20, 4, cubic));
  EXPECT_EQ(into(20, 4, byFlags(0)), nearest);
  EXPECT_EQ(into(20, 4, byFlags(SIZE_BILEVEL)), nearest);
}

TEST(Resize, ARampStaysAFullRampWhereTheStepRoundsBadly) {
  // The exact steps are 2047.5, 1024.512 and 1024.256 units of 1/1024 pixel. A step rounded to
  // 1025 for 4002 to 4000 would drift by 0.488 * 4000 = 1952 units, nearly two pixels, by the end
  // of the line. The ramp shows such drift, as both ends may be off by only one pixel's worth, 16.
  for (const auto& [from, to] : {std::pair{4095, 2048}, {4002, 4000}, {4001, 4000}}) {
    Values ramp(from);
    for (int i = 0; i < from; ++i) ramp[i] = 16 * i;
    for (const Values& line : bothWays(ramp, 16, to, SIZE_AVERAGE)) {
      EXPECT_TRUE(std::ranges::is_sorted(line)) << from;
      EXPECT_LE(line.front(), 16u);
      EXPECT_GE(line.back(), ramp.back() - 16);
    }
  }
  // Each output covers 300 pixels of 65535. Weighted in 1/1024 parts they add up to about 20
  // thousand million, more than 32 bits can hold.
  EXPECT_THAT(bothWays(Values(600, 65535), 16, 2, SIZE_AVERAGE), Each(Each(65535)));
}

TEST(Resize, ChannelsAreFilteredAsGrayPicturesOfTheirOwn) {
  for (const int bits : {24, 32, 48, 64}) {
    const int sampleBits = bits > 32 ? 16 : 8;
    const auto channelOf = [&](Values values, int shift) {
      for (uint64_t& value : values) value = value >> shift & ((1u << sampleBits) - 1);
      return values;
    };
    // Relies on noiseBitmap giving the same pixels for the same size and depth in any storage,
    // because the picture that is resized below is a second one, kept in file tiles.
    const Values source = valuesOf(*noiseBitmap(11, 9, bits));
    for (const uint32_t flags : {SIZE_AVERAGE, SIZE_CUBIC}) {
      // From 11 x 9, one size shrinks across and grows down and the other does the reverse, so
      // both directions of change meet in a single resize.
      for (const POINT size : {POINT{4, 22}, POINT{25, 4}}) {
        const Values colors = resized(noiseBitmap(11, 9, bits, Store::fileTiles), size.x, size.y, flags);
        for (int shift = 0; shift < bits; shift += sampleBits) {
          EXPECT_EQ(channelOf(colors, shift),
                    resized(grayBitmap(11, 9, sampleBits, channelOf(source, shift)), size.x, size.y, flags));
        }
      }
    }
  }
}

TEST(Resize, SignificantBitsAndSignsSurviveAveraging) {
  // Only bits 2 to 11 hold the sample. The words carry samples 100 and 300 plus stray bits above
  // and below, and the result must be their mean, 200, shifted back with the stray bits gone.
  TestBitmap ranged = grayBitmap(2, 1, 16, {0xF000 | 100 << 2, 300 << 2 | 3});
  ranged->lowBit = 2;
  ranged->highBit = 11;
  EXPECT_THAT(resized(std::move(ranged), 1, 1, SIZE_AVERAGE), ElementsAre(200 << 2));

  for (const int highBit : {15, 11}) {
    const auto word = [](int value) { return static_cast<uint16_t>(value); };
    // The pairs average to 100 and -400. Read without a sign, -100 is 65436 and the first mean
    // would be 32868. With highBit 11 the negative result must still be extended over the whole
    // word.
    TestBitmap bitmap = grayBitmap(4, 1, 16, {word(-100), 300, word(-1000), 200});
    bitmap->flags |= BMF_SIGNED;
    bitmap->highBit = highBit;
    EXPECT_THAT(resized(std::move(bitmap), 2, 1, SIZE_AVERAGE), ElementsAre(100, word(-400))) << highBit;
  }

  TestBitmap fiveBits = blankBitmap(2, 1, 16);
  // Each five-bit field averages alone: 20 and 0 give 10, 0 and 8 give 4, and 31 stays 31.
  setValues(*fiveBits, {20 << 10 | 31, 8 << 5 | 31});
  EXPECT_THAT(resized(std::move(fiveBits), 1, 1, SIZE_AVERAGE), ElementsAre(10 << 10 | 4 << 5 | 31));
}

TEST(Resize, PalettePicturesAreDitheredBackToTheirPalette) {
  const Grid checkerboard = makeGrid(40, 40, [](int x, int y) { return (x + y) % 2 == 0; });
  const Values dithered = resized(bitmapOf(checkerboard), 20, 20, SIZE_AVERAGE);
  // Every 2 x 2 block is half set, a gray that a 1-bit palette lacks, so dithering must set about
  // half of the 400 outputs. The sum counts the ones, and the exact pattern is left open.
  EXPECT_NEAR(std::accumulate(dithered.begin(), dithered.end(), 0.0), 200, 12);

  // A colour that the palette holds exactly leaves dithering no error to spread, so index 9 must
  // come back everywhere.
  TestBitmap flat = blankBitmap(6, 6, 4);
  setValues(*flat, Values(36, 9));
  EXPECT_THAT(resized(std::move(flat), 9, 4, SIZE_CUBIC), Each(9));
}

// Black is true.
Grid bilevelModel(const Grid& black, int width, int height, uint64_t threshold) {
  return makeGrid(width, height, [&](int x, int y) {
    const int left = x * black.width / width;
    const int right = std::max((x + 1) * black.width / width, left + 1);
    const int top = y * black.height / height;
    const bool alone = y == 0 || (y - 1) * black.height / height != top;
    // When the height does not shrink, an output row normally reads one source row, but if no
    // neighbouring output shares that row it also reads the row beneath. For 30 to 41, output 2 is
    // the only one on source row 1, so it counts rows 1 and 2; outputs 0 and 1 share row 0 and
    // count just that. On the bottom row the clamp counts the same row twice, harmless with the
    // threshold of 1 used for these sizes.
    const int rows = height < black.height ? (y + 1) * black.height / height - top
                                           : 1 + (alone && (y + 1) * black.height / height != top);
    uint64_t count = 0;
    for (int row = top; row < top + rows; ++row) {
      for (int column = left; column < right; ++column) count += black.at(column, std::min(row, black.height - 1));
    }
    return count >= threshold;
  });
}

TEST(Resize, BilevelCountsTheBlackPixelsOfEachBlock) {
  const Grid black = randomGrid(40, 30, 1);
  // The third number is how many black pixels turn a block black, and it rises with the block: 1
  // of 4 for 20 x 15, but 5 of 25 for 8 x 6.
  const int cases[][3] = {{20, 15, 1}, {13, 10, 2}, {10, 7, 3}, {8, 6, 5}, {55, 30, 1}, {40, 41, 1}, {90, 4, 1}};
  for (const auto& [width, height, threshold] : cases) {
    const Grid expected = bilevelModel(black, width, height, threshold);
    for (const bool whiteFirst : {false, true}) {
      const uint32_t perspective = whiteFirst ? PERSP_BOTTOM_LEFT : PERSP_TOP_LEFT;
      // Turns a grid where true is black into stored bits: black is 0 normally and 1 when white
      // comes first. asShown runs from shown to stored here, which works only because the mapping
      // of these two perspectives undoes itself.
      const auto stored = [&](const Grid& grid) {
        return asShown(
            makeGrid(grid.width, grid.height, [&](int x, int y) { return (grid.at(x, y) != 0) == whiteFirst; }),
            perspective);
      };
      TestBitmap bitmap = bitmapOf(stored(black), whiteFirst ? Store::runs : Store::global);
      bitmap->viewPerspective = perspective;
      // Must match the inverted bits from stored(), or black and white would change places and the
      // wrong pixels would be counted.
      if (whiteFirst) std::swap(bitmap->palette[0], bitmap->palette[1]);
      ASSERT_EQ(geoResizeBitmap(bitmap.get(), width, height, SIZE_BILEVEL | SIZE_AVERAGE), SUCCESS);
      EXPECT_EQ(storedGrid(*bitmap), stored(expected)) << width << " x " << height;
    }
  }
}

TEST(Resize, BilevelNeedsAGrayPaletteAndYieldsToTheCubicFlag) {
  const auto sample = [](bool colored) {
    TestBitmap bitmap = noiseBitmap(12, 12, 1);
    if (colored) bitmap->palette[0] = rgbQuad(255, 0, 0);
    return bitmap;
  };
  // With a red palette entry the bilevel flag has no effect, and the result equals nearest
  // copying.
  EXPECT_EQ(resized(sample(true), 5, 5, SIZE_BILEVEL), resized(sample(true), 5, 5, 0));
  EXPECT_EQ(resized(sample(false), 19, 19, SIZE_BILEVEL | SIZE_CUBIC), resized(sample(false), 19, 19, SIZE_CUBIC));
}

TEST(Resize, IntoABitmapOfAnyPerspectiveShowsTheSamePicture) {
  // Every random pixel becomes a 4 x 4 block, so each pixel of the 8 x 6 result covers four equal
  // source pixels. All methods then have the same right answer, and only the orientation can go
  // wrong.
  const Grid shown = nearestOf(randomGrid(4, 3, 2), 16, 12);
  const TestBitmap source = bitmapOf(shown);
  for (const uint32_t flags : kMethods) {
    for (uint32_t perspective = 1; perspective <= 8; ++perspective) {
      // Perspectives 5 to 8 lie sideways, so the stored sides are swapped to show 8 x 6 all the
      // same.
      TestBitmap target = blankBitmap(perspective < 5 ? 8 : 6, perspective < 5 ? 6 : 8, 1);
      target->viewPerspective = perspective;
      ASSERT_EQ(geoResizeIntoBitmap(source.get(), target.get(), flags), SUCCESS);
      EXPECT_EQ(asShown(storedGrid(*target), perspective), nearestOf(shown, 8, 6)) << flags << " into " << perspective;
    }
  }
  EXPECT_EQ(storedGrid(*source), shown);
}

TEST(Resize, CompletesAMissingSideAndRefusesTheRest) {
  TestBitmap bitmap = blankBitmap(20, 10, 24);
  // A side of 0 is derived from the other one by the proportions: 20 * 5 / 10 = 10. With both
  // sides 0 nothing is left to derive from.
  ASSERT_EQ(geoResizeBitmap(bitmap.get(), 0, 5, 0), SUCCESS);
  EXPECT_EQ(bitmap->width, 10);
  EXPECT_EQ(geoResizeBitmap(bitmap.get(), 0, 0, 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoResizeBitmap(nullptr, 1, 1, 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoResizeAverage(nullptr, 1, 1), ERR_NOT_ALLOCATED);
  EXPECT_EQ(geoResizeCubic(bitmap.get(), -1, 1), ERR_INVALID_PARAMETER);
  TestBitmap shallow = blankBitmap(4, 4, 8);
  EXPECT_EQ(geoResizeIntoBitmap(bitmap.get(), shallow.get(), 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoResampleCubic(bitmap.get(), shallow.get(), sizeof(BitmapDesc)), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoResampleBitmap(bitmap.get(), nullptr, 0), ERR_NOT_ALLOCATED);
}

TEST(Resize, ReturnsAFailedRowWrite) {
  const TestBitmap source = noiseBitmap(8, 8, 1);
  // The target is on disk so that its rows go out through file writes, which the fault can make
  // fail.
  TestBitmap target = blankBitmap(9, 5, 1, Store::disk);
  for (const uint32_t flags : kMethods) {
    const InjectedFault fault(Fault::write, 2);
    EXPECT_EQ(geoResizeIntoBitmap(source.get(), target.get(), flags), ERR_FILE_WRITE);
  }
}

// A 1-bit picture with a region, an overlay that follows it and one that does not.
class ResizeWithParts : public testing::Test {
 protected:
  ResizeWithParts() { imgInstallRegionHooks(); }

  TestBitmap decorated(uint32_t perspective = PERSP_TOP_LEFT) const {
    TestBitmap bitmap = noiseBitmap(12, 8, 1);
    bitmap->viewPerspective = perspective;
    EXPECT_EQ(setGrid(*bitmap, region_), SUCCESS);
    for (const int index : {0, 1}) {
      const OverlayAttributes attributes{.originX = 2, .originY = 3, .flags = index == 0 ? OVL_FOLLOW : OVL_SHOWN};
      EXPECT_EQ(geoSetOverlayAttributes(bitmap.get(), index, &attributes, OVA_ORIGIN | OVA_FLAGS), SUCCESS);
      // The temporary bitmap is destroyed at the end of this statement, so its pointer must not be
      // used afterwards.
      EXPECT_EQ(geoSetOverlayBitmap(bitmap.get(), index, bitmapOf(overlay_).get(), 0), SUCCESS);
    }
    return bitmap;
  }

  // The factors are those of the picture as shown, while the region is compared at the stored
  // size. Overlay 0 must scale in origin and pixels; overlay 1 does not follow and keeps factors
  // of 1.
  void expectParts(const BitmapDesc& bitmap, int shownAcross, int shownDown) const {
    EXPECT_EQ(gridOf(bitmap), nearestOf(region_, bitmap.width, bitmap.height));
    for (const int index : {0, 1}) {
      const OverlaySlot& slot = bitmap.overlays->slots[index];
      const int across = index == 0 ? shownAcross : 1;
      const int down = index == 0 ? shownDown : 1;
      EXPECT_THAT((std::vector{+slot.originX, +slot.originY}), ElementsAre(2 * across, 3 * down));
      EXPECT_EQ(storedGrid(*slot.bitmap), nearestOf(overlay_, 5 * across, 4 * down));
    }
  }

  const Grid region_ = randomGrid(12, 8, 3);
  const Grid overlay_ = randomGrid(5, 4, 4);
};

TEST_F(ResizeWithParts, TheyFollowEveryMethodInPlace) {
  for (const uint32_t flags : kMethods) {
    for (const uint32_t perspective : {PERSP_BOTTOM_LEFT, PERSP_RIGHT_TOP}) {
      TestBitmap bitmap = decorated(perspective);
      // Copies the descriptor with its pointers, not what they point to, so the check below can
      // tell that the region, overlays and palette are still the same objects.
      const BitmapDesc before = *bitmap;
      ASSERT_EQ(geoResizeBitmap(bitmap.get(), 36, 16, flags), SUCCESS);
      // The stored sides grow 3 and 2 times. Seen from a sideways perspective the factors change
      // places.
      expectParts(*bitmap, perspective < 5 ? 3 : 2, perspective < 5 ? 2 : 3);
      EXPECT_TRUE(bitmap->region == before.region && bitmap->overlays == before.overlays &&
                  bitmap->palette == before.palette);
    }
  }
}

TEST_F(ResizeWithParts, ATargetsOwnFollowAndThoseSharedWithTheSourceStay) {
  for (const uint32_t flags : kMethods) {
    const TestBitmap source = decorated();
    for (const uint32_t parts : {CLONE_ALL, CLONE_ALLOCATE}) {
      OwnedBitmap target(parts);
      ASSERT_EQ(geoCloneBitmapDesc(target.get(), source.get(), sizeof(BitmapDesc), 36, 16, 1, parts), SUCCESS);
      ASSERT_EQ(geoResizeIntoBitmap(source.get(), target.get(), flags), SUCCESS);
      // With CLONE_ALLOCATE the parts are shared with the source and must keep its scale, so only
      // the source is checked in that case.
      if (parts == CLONE_ALL) expectParts(*target, 3, 2);
      expectParts(*source, 1, 1);
    }
  }
}

TEST_F(ResizeWithParts, AnAveragingResampleBringsATargetsOwnPartsAlong) {
  const TestBitmap source = decorated();
  OwnedBitmap target(CLONE_ALL);
  ASSERT_EQ(geoCloneBitmapDesc(target.get(), source.get(), sizeof(BitmapDesc), 36, 16, 1, CLONE_ALL), SUCCESS);
  ASSERT_EQ(geoResampleAverage(source.get(), target.get(), sizeof(BitmapDesc)), SUCCESS);
  expectParts(*target, 3, 2);
  expectParts(*source, 1, 1);
}

TEST_F(ResizeWithParts, AStopOrAFailedAllocationChangesNothing) {
  for (const uint32_t flags : kMethods) {
    TestBitmap bitmap = decorated();
    const Bytes pixels = pixelsOf(*bitmap);
    const auto resize = [&] { return geoResizeBitmap(bitmap.get(), 24, 16, flags); };
    const auto expectUnchanged = [&] {
      EXPECT_EQ(pixelsOf(*bitmap), pixels);
      expectParts(*bitmap, 1, 1);
    };
    {
      const StatusLog log(50);
      EXPECT_EQ(resize(), StatusLog::kStopped);
      // There are 16 output rows and the figures are row * 100 / 16 truncated: row 3 gives 18, and
      // row 8 gives 50, where the log stops the work.
      EXPECT_THAT(log.percents(), ElementsAre(0, 6, 12, 18, 25, 31, 37, 43, 50));
      expectUnchanged();
    }
    const int failures = failEachInTurn(Fault::allocation, resize, [&](int32_t code) {
      if (code == SUCCESS) {  // the pixels found room on disk
        expectParts(*bitmap, 2, 2);
        // The resize went through in spite of the fault, so the next round needs a new picture at
        // the old size; it has the same noise, and pixels stays a valid reference.
        bitmap = decorated();
      } else {
        EXPECT_EQ(code, ERR_NO_MEMORY);
        expectUnchanged();
      }
    });
    EXPECT_GT(failures, 10);
    // Holds only if the last run, with no fault left to hit, is not handed to the callback, which
    // would have put a fresh, unscaled picture in place.
    expectParts(*bitmap, 2, 2);
  }
}

}  // namespace
}  // namespace vexo::test
