/*
 * Checks the row scalers one row at a time, against values computed in the test or worked by hand.
 * The nearest kernels run on noise at many depths, into a separate buffer, in place and in place
 * for a window, with picked() building the expected row pixel by pixel. A context from
 * geoStartNearestScale is then fed source rows in different orders and must be stopped afterwards.
 * The averaging and cubic kernels run on short rows, once with 8-bit and once with 16-bit samples.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>

#include "geometry/resize/filtered_rows.h"
#include "geometry/resize/nearest_rows.h"
#include "kernel/pixels/rows.h"
#include "platform/row_layout.h"
#include "support/bitmaps.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

// Bits after the last pixel stay zero, so with std::identity this also clears whatever a scaler
// left behind the first count pixels.
Bytes picked(const Bytes& row, int bits, int count, const std::function<int(int)>& sourceOf) {
  Bytes result(packedBytes(count, bits));
  for (int x = 0; x < count; ++x) copyPixels(result.data(), x, row.data(), sourceOf(x), 1, bits);
  return result;
}

TEST(NearestRows, TakeTheFlooredPositionAtEveryDepthInPlaceOrNot) {
  constexpr int kFrom = 21;
  for (const int bits : kAllDepths) {
    const Bytes source = pixelsOf(*noiseBitmap(kFrom, 1, bits));
    for (const int to : {8, 21, 22, 50}) {
      SCOPED_TRACE(testing::Message() << bits << " bits to " << to);
      const auto tidied = [&](const Bytes& row, int count) { return picked(row, bits, count, std::identity()); };
      const auto expected = [&](int first) {
        return picked(source, bits, to - first, [&](int x) { return (first + x) * kFrom / to; });
      };

      const int first = to * 2 / 3;
      // The position is carried as a quotient and a remainder over the target width. For 50 pixels
      // first is 33, and 33 * 21 = 693 gives column 13, remainder 43; one step adds 21, passes 50
      // and moves on to column 14.
      const int startX = first * kFrom / to;
      // The fewest pixels that end on a byte boundary, except that 6 bits go by eight. The source
      // pointer has to start at such a group: at 12 bits column 13 lies in the group from column
      // 12, which is byte 18.
      const int group = bits % 8 == 0 ? 1 : bits == 6 ? 8 : 8 / std::gcd(bits, 8);
      // Filled with ones, so that padding bits the scaler fails to clear differ from the zeros
      // expected.
      Bytes part(packedBytes(to - first, bits), 0xFF);
      geoScaleRowNearest(bits, part.size(), startX, kFrom / to, first * kFrom % to, kFrom % to,
                         &source[packedBytes(startX / group * group, bits)], part.data(), to - first, to, to >= kFrom);
      EXPECT_EQ(part, expected(first));

      Bytes row = source;
      row.resize(packedBytes(std::max(kFrom, to), bits));
      Bytes window = row;
      geoScaleRowNearestInPlace(bits, row.size(), 0, kFrom / to, 0, kFrom % to, row.data(), row.data(), to, to,
                                to > kFrom);
      EXPECT_EQ(tidied(row, to), expected(0));
      if (to <= kFrom) continue;
      geoScaleRowNearestInPlaceWindow(bits, 0, 0, 0, 0, kFrom, 5, to - 5, window.data(), window.data(), to - 5, to,
                                      TRUE);
      EXPECT_EQ(tidied(window, to - 5), expected(5));
    }
  }
}

TEST(NearestRows, FedRowsFillTheTargetHeightInAnyOrder) {
  const auto rowsFilled = [](int from, int to, const std::vector<int>& order) {
    NearestScaleContext* context = nullptr;
    EXPECT_EQ(geoStartNearestScale(4, from, 2, to, &context), SUCCESS);
    std::vector<int> counts;
    for (const int sourceRow : order) {
      Bytes row{0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB};
      int32_t width = 0;
      int32_t rows = 0;
      counts.push_back(geoNearestScaleSourceRow(row.data(), sourceRow, 12, &width, &rows, context));
      EXPECT_THAT((std::vector{width, rows}), ElementsAre(2, counts.back()));
      // Pixel 1 of the two comes from source pixel 2, 0x987. A source row that yields no target
      // row is left unscaled and still has its own pixel 1, 0x654.
      EXPECT_EQ(getSample(row.data(), 1, 12), rows > 0 ? 0x987u : 0x654u);
    }
    EXPECT_EQ(geoStopNearestScale(context), SUCCESS);
    return counts;
  };
  // Source row r fills the target rows from r * to / from up to the same for r + 1. From 3 to 7
  // the limits are 0, 2, 4 and 7, so the counts are 2, 2 and 3 in whatever order the rows come.
  EXPECT_THAT(rowsFilled(3, 7, {0, 1, 2}), ElementsAre(2, 2, 3));
  EXPECT_THAT(rowsFilled(3, 7, {2, 1, 0}), ElementsAre(3, 2, 2));
  EXPECT_THAT(rowsFilled(7, 3, {0, 1, 2, 3, 4, 5, 6}), ElementsAre(0, 0, 1, 0, 1, 0, 1));
  NearestScaleContext* context = nullptr;
  EXPECT_EQ(geoStartNearestScale(640, 480, 0, 0, &context), ERR_INVALID_PARAMETER);
}

TEST(FilteredRows, GiveTheWorkedValuesAtBothSampleSizes) {
  struct Case {
    bool cubic;
    Bytes source;
    Bytes expected;
  };
  // Shrinking weights by area: 0, 90, 180 to two gives (0 + 45) / 1.5 = 30 and (45 + 180) / 1.5 =
  // 150. Growing to twice the size puts source sample i at target 2i + 1, and the ends repeat.
  const Case cases[] = {
      {false, {0, 100, 200, 255}, {50, 227}},
      {false, {0, 90, 180}, {30, 150}},
      {true, {0, 90, 180}, {30, 150}},
      {false, {0, 100}, {0, 0, 50, 100}},
      {false, {7, 9, 200}, {7, 9, 200}},
      {true, {7, 9, 200}, {7, 9, 200}},
      {true, {0, 100}, {0, 0, 50, 100}},
      {true, {10, 20, 30, 40}, {10, 10, 15, 20, 25, 30, 35, 40}},
      {true, {0, 0, 0, 255, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 155, 255, 155, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto from = static_cast<int32_t>(c.source.size());
    const auto to = static_cast<int32_t>(c.expected.size());
    const std::vector<uint16_t> wide(c.source.begin(), c.source.end());
    Bytes out(to);
    std::vector<uint16_t> wideOut(to);
    std::vector<float> moments(from);
    std::vector<float> sweep(from);
    if (c.cubic) {
      geoScaleRowCubic8(0, to / from, 0, to % from, 0, c.source.data(), from, to, from, to, to >= from, out.data(),
                        moments.data(), sweep.data(), 1);
      geoScaleRowCubic16(0, to / from, 0, to % from, 0, wide.data(), from, to, from, to, to >= from, wideOut.data(),
                         moments.data(), sweep.data(), 1);
    } else {
      geoScaleRowAverage8(0, to / from, 0, to % from, c.source.data(), out.data(), to, from, to, to >= from, 1);
      geoScaleRowAverage16(0, to / from, 0, to % from, wide.data(), wideOut.data(), to, from, to, to >= from, 1);
    }
    EXPECT_EQ(out, c.expected);
    EXPECT_THAT(wideOut, testing::ElementsAreArray(c.expected));
  }
}

}  // namespace
}  // namespace vexo::test
