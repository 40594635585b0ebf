/*
 * Checks the stages ahead of block coding against values worked out independently. The filter bank
 * is compared with known taps, norms and gains. The image reader is fed rows of noise whose
 * samples are known, and its lines then go through the colour transforms and back. The region
 * masks are compared with a direct test of each coefficient. Lines are first reserved in a store,
 * which is then allocated before samples are read into them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "j2k/analysis/line_kernels.h"
#include "j2k/analysis/region_mask.h"
#include "j2k/fixtures.h"
#include "j2k/pipeline/image_reader.h"
#include "platform/result.h"

namespace vexo::test {
namespace {

using namespace j2k;
using testing::ElementsAre;

TEST(J2kFilterBank, FiltersNormsAndGainsAreThoseOfTheKernels) {
  const J2kFilterBank integer = j2kCreateFilterBank(kKernel53, true), real = j2kCreateFilterBank(kKernel97, false);
  EXPECT_THAT(j2kFilterBankTaps(integer, kAnalysisLow), ElementsAre(-0.125, 0.25, 0.75, 0.25, -0.125));
  EXPECT_THAT(j2kFilterBankTaps(integer, kAnalysisHigh), ElementsAre(-0.5, 1, -0.5));
  EXPECT_THAT(j2kFilterBankTaps(integer, kSynthesisHigh), ElementsAre(-0.125, -0.25, 0.75, -0.25, -0.125));
  // There are four filters, so index 4 is out of range and gives no taps.
  EXPECT_TRUE(j2kFilterBankTaps(integer, 4).empty());
  EXPECT_NEAR(real.lowScale, 0.8128930, 1e-6);
  EXPECT_NEAR(real.highScale, 0.6150871, 1e-6);
  EXPECT_EQ(j2kCreateFilterBank(kKernel53, false).highScale, 0.5);

  // Rows are levels; columns are the low and high band of the 5/3 kernel, then of the 9/7. Each
  // norm is a sum of squared synthesis taps: for 5/3 at level 1 the low taps 0.5, 1, 0.5 give 1.5,
  // and the high ones give 2 * 0.015625 + 2 * 0.0625 + 0.5625 = 0.71875.
  const double norms[][4] = {{1, 0, 1, 0},
                             {1.5, 0.71875, 1.965907, 2.080872},
                             {2.75, 0.921875, 4.122410, 3.868863},
                             {5.375, 1.585938, 8.416744, 8.317022},
                             {10.6875, 3.042969, 16.935573, 17.201929},
                             {21.375, 6.085938, 33.871145, 34.403859}};
  for (int i = 0; i < 24; ++i) {
    EXPECT_NEAR(j2kBasisEnergy(i % 4 < 2 ? integer : real, i % 2 ? kSynthesisHigh : kSynthesisLow, i / 4),
                norms[i / 4][i % 4], 1e-4);
  }
  // The sums of the analysis filters' magnitudes, at the first level and the second.
  EXPECT_THAT(j2kLiftingGains(integer, 1).steps, ElementsAre(2, 1.5, 0, 0));
  // At the first level the low taps' magnitudes add up to 1.5. Filtering twice gives 104 / 64 =
  // 1.625, less than 1.5 squared because overlapping taps partly cancel.
  EXPECT_EQ(j2kLiftingGains(integer, 2).low, 1.625);
  EXPECT_EQ(j2kLiftingGains(integer, 2).high, 2.5);
  EXPECT_NEAR(j2kLiftingGains(real, 1).low, 1.3803, 1e-4);
}

TEST(J2kImageReader, PackedLinesMayBeginAndEndAtAnyColumn) {
  const Picture picture = noisePicture(44, 1, 1, 12);
  const Bytes row = toDibRows(picture, RowOrder::bottomUp);
  J2kParamTree tree;
  J2kImageReader reader{row.data()};
  ASSERT_EQ(j2kCreateImageReader(reader, optionsFor(picture), tree.root()), SUCCESS);
  // The pairs cover an odd first column, which at 12 packed bits starts in mid-byte, a line that
  // ends at the last column, a single last sample and an empty line.
  for (const auto& [first, count] : {std::pair(0, 43), {1, 43}, {1, 42}, {43, 1}, {2, 0}}) {
    J2kLineStore store;
    const J2kLine line = j2kLineReserve(store, count, true);
    j2kLineStoreAllocate(store);
    ASSERT_TRUE(j2kReadComponentLine(reader, 0, {0, first}, line));
    // Samples are centred on zero by taking off half the 12-bit range.
    for (int x = 0; x < count; ++x) EXPECT_EQ(line.samples()[x], picture.at(first + x, 0) - 2048);
    // The picture has one row, so reading row 1 must fail, even for no samples.
    EXPECT_FALSE(j2kReadComponentLine(reader, 0, {1, first}, line));
  }
}

TEST(J2kImageReader, TheInverseColourTransformsUndoTheForwardOnes) {
  // A width of 37 is no multiple of a vector length, so each vector kernel also has a remainder to
  // deal with.
  const Picture picture = noisePicture(37, 1, 3);
  const Bytes row = toDibRows(picture, RowOrder::bottomUp);
  J2kParamTree tree;
  J2kImageReader reader{row.data()};
  j2kCreateImageReader(reader, optionsFor(picture), tree.root());
  for (const platform::SimdLevel simd : platform::supportedSimdLevels()) {
    for (const bool reversible : {true, false}) {
      J2kLineStore store;
      J2kLine lines[3];
      for (J2kLine& line : lines) line = j2kLineReserve(store, picture.width, reversible);
      j2kLineStoreAllocate(store);
      for (int c = 0; c < 3; ++c) j2kReadComponentLine(reader, c, {0, 0}, lines[c]);
      j2kForwardColourTransform(lines[0], lines[1], lines[2], simd);
      j2kInverseColourTransform(lines[0], lines[1], lines[2], simd);
      for (int i = 0; i < std::ssize(picture.samples); ++i) {
        // An irreversible line keeps the bits of a float in each sample, scaled down by 256; a
        // reversible one keeps plain integers. Picture samples are interleaved, so i % 3 is the
        // component and i / 3 the column.
        const Sample sample = lines[i % 3].samples()[i / 3];
        EXPECT_NEAR(reversible ? sample : 256.0 * std::bit_cast<float>(sample), picture.samples[i] - 128, 1e-3);
      }
    }
  }
}

TEST(J2kRegionMask, BandsMarkTheCoefficientsWithinTheSynthesisSupports) {
  const Rect resolution{{3, 21}, {4, 19}};
  for (const WaveletKernel kernel : {kKernel53, kKernel97}) {
    // A single sample, a region that sticks out of the resolution and must be clipped, and one
    // wholly outside, for which the masks stay 0.
    for (const Rect& region : {Rect{{10, 1}, {11, 1}}, Rect{{0, 5}, {20, 9}}, Rect{{40, 5}, {5, 5}}}) {
      auto masks =
          j2kMaskStageCreate(resolution, j2kCreateFilterBank(kernel, false), j2kCreateRegionWindow(resolution, region));
      // The other three masks must still be right when one band's is dropped.
      masks[kLH].reset();
      for (const Orientation band : {kHH, kLL, kHL}) {
        const Rect rect = j2kSubbandRect(resolution, band);
        // The span of samples that a coefficient affects. It is centred on 2 * index + high and
        // reaches 1 or 2 to each side for 5/3, 3 or 4 for 9/7. With 5/3, index 5 of a high band
        // gives centre 11 and samples 9 to 13.
        const auto reach = [&](Coord index, Coord high) {
          const Coord support = (kernel == kKernel53 ? 1 : 3) + high;
          return Range{2 * index + high - support, 2 * support + 1};
        };
        Bytes row(rect.columns.count);
        for (Coord i = 0; i < rect.area(); ++i) {
          // Each pull yields the next row, so the coefficients have to be visited row by row.
          if (i % rect.columns.count == 0) masks[band]->pull(row);
          const Rect reads{reach(rect.pointAt(i).v, band / 2), reach(rect.pointAt(i).h, band % 2)};
          ASSERT_EQ(row[i % rect.columns.count], j2kRectsIntersect(reads, intersection(region, resolution)) ? 255 : 0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vexo::test
