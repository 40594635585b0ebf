/*
 * Tests the resizer that hands out target rows on request instead of building the whole result.
 * start() opens a context and wraps it in a Stream, which stops it at the end of its scope, and
 * rowOf() fetches one row or a window of it. The results are compared with hand-worked columns,
 * with the whole-bitmap resize and with other orders of the same requests. Feed takes the place of
 * the pixels and records which source rows are read, and how much of them.
 */
#include "geometry/resize/streaming.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "geometry/transform/resize.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "platform/guard.h"
#include "support/bitmaps.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using Stream = Owned<ResizeContext*, geoStopResize>;

constexpr uint32_t kFilters[] = {0, RESIZE_AVERAGE, RESIZE_CUBIC};

// A depth of 0 keeps that of the source. An empty palette passes a count of 0.
Stream start(BitmapDesc& source, int width, int height, int bits, uint32_t flags,
             std::span<const RGBQUAD> palette = {}) {
  ResizeContext* context = nullptr;
  EXPECT_EQ(geoStartResize(&source, width, height, bits, palette.data(), palette.size(), flags, nullptr, 0, &context),
            SUCCESS);
  return Stream(context);
}

// The window starts at a column but its length is in bytes, so callers multiply by the pixel size
// themselves.
Bytes rowOf(const Stream& stream, int row, size_t bytes, int firstColumn = 0) {
  Bytes out(bytes);
  EXPECT_EQ(geoGetResizedRow(stream.get(), out.data(), row, firstColumn, bytes), SUCCESS);
  return out;
}

TestBitmap grayColumn(const std::vector<uint64_t>& levels, int width = 1) {
  TestBitmap bitmap = blankBitmap(width, static_cast<int>(levels.size()) / width, 8);
  imgGetFixedPaletteColors(bitmap->palette, 0);
  setValues(*bitmap, levels);
  return bitmap;
}

TEST(StreamingResize, GivesTheWorkedColumns) {
  const auto column = [](const std::vector<uint64_t>& levels, int height, uint32_t flags) {
    TestBitmap source = grayColumn(levels);
    const Stream stream = start(*source, 1, height, 0, flags);
    Bytes result;
    for (int row = 0; row < height; ++row) result.push_back(rowOf(stream, row, 1)[0]);
    return result;
  };
  // Without a filter, growing splits the target as evenly as whole rows allow: three rows to seven
  // end at 2, 4 and 7. Shrinking six rows to two takes rows 0 and 3, hence 0 and 60.
  EXPECT_THAT(column({1, 2}, 6, 0), ElementsAre(1, 1, 1, 2, 2, 2));
  EXPECT_THAT(column({1, 2, 3}, 7, 0), ElementsAre(1, 1, 2, 2, 3, 3, 3));
  EXPECT_THAT(column({0, 10, 50, 60, 70, 110}, 2, 0), ElementsAre(0, 60));
  EXPECT_THAT(column({0, 10, 50, 60, 70, 110}, 2, RESIZE_CUBIC), ElementsAre(20, 80));
  // Shrinking here averages whole rows, unlike the area weights used across a row. The limit is at
  // 3 / 2 = 1, so row 0 stands alone and the other two give (90 + 180) / 2 = 135.
  EXPECT_THAT(column({0, 90, 180}, 2, RESIZE_AVERAGE), ElementsAre(0, 135));
  // Source rows sit at the middle of their four target rows, at 2 and 6. Between them the value
  // falls by 2.5 a row and is cut to 7, 5 and 2; outside them it stays flat.
  EXPECT_THAT(column({10, 0}, 8, RESIZE_AVERAGE), ElementsAre(10, 10, 10, 7, 5, 2, 0, 0));
  EXPECT_THAT(column({0, 255, 0}, 6, RESIZE_CUBIC), ElementsAre(0, 0, 147, 255, 147, 0));
}

// The height grows from 5 to 18, while the widths cover both shrinking and growing from 17.
// RESIZE_OUT_BGR gives the streamed rows the channel order of the bitmap, and whole lines are
// compared, padding included.
TEST(StreamingResize, EqualsTheWholeBitmapsFiltersWhereTheHeightGrows) {
  for (const uint32_t filter : {RESIZE_AVERAGE, RESIZE_CUBIC}) {
    for (const int width : {6, 41}) {
      TestBitmap source = noiseBitmap(17, 5, 48, Store::global);
      TestBitmap whole = blankBitmap(width, 18, 48);
      ASSERT_EQ(geoResizeIntoBitmap(source.get(), whole.get(), filter == RESIZE_CUBIC ? SIZE_CUBIC : SIZE_AVERAGE),
                SUCCESS);
      const Stream stream = start(*source, width, 18, 0, filter | RESIZE_OUT_BGR);
      Bytes streamed;
      for (int row = 0; row < 18; ++row) {
        std::ranges::copy(rowOf(stream, row, whole->bytesPerLine), back_inserter(streamed));
      }
      EXPECT_EQ(streamed, pixelsOf(*whole));
    }
  }
}

void expectAnyOrderAndWindow(BitmapDesc& source, int width, int height, uint32_t filter) {
  SCOPED_TRACE(testing::Message() << source.bitsPerPixel << " bits to " << width << " x " << height << ", " << filter);
  const Stream stream = start(source, width, height, 24, filter);
  std::vector<Bytes> rows;
  for (int row = 0; row < height; ++row) rows.push_back(rowOf(stream, row, 3 * width));
  // Going upwards asks again for rows the stream has already passed, so it must be able to step
  // back to earlier source rows.
  for (int row = height - 1; row >= 0; --row) EXPECT_EQ(rowOf(stream, row, 3 * width), rows[row]);

  // Seeding with the width repeats the same windows on every run.
  std::mt19937 random(width);
  for (int first = 0; first < width; ++first) {
    const int row = static_cast<int>(random() % height);
    // Between one pixel and all that are left: from column 9 of 11 it is one or two pixels, so 3
    // or 6 bytes.
    const size_t bytes = 3 * (1 + random() % (width - first));
    const Bytes window = rowOf(stream, row, bytes, first);
    int worst = 0;
    for (size_t i = 0; i < bytes; ++i) worst = std::max(worst, std::abs(window[i] - rows[row][3 * first + i]));
    // A spline is solved over little more than the window.
    EXPECT_LE(worst, filter == RESIZE_CUBIC ? 1 : 0) << "from column " << first;
  }
}

TEST(StreamingResize, AnyOrderOfRowsAndAnyWindowGiveTheSamePixels) {
  for (const int bits : {1, 3, 4, 6, 8, 12, 16, 24, 64}) {
    TestBitmap source = noiseBitmap(29, 7, bits, bits == 1 ? Store::runs : Store::mapped);
    for (const uint32_t filter : kFilters) {
      for (const POINT size : {POINT{11, 16}, POINT{29, 3}, POINT{37, 7}, POINT{130, 31}}) {
        expectAnyOrderAndWindow(*source, size.x, size.y, filter);
      }
    }
  }
}

// A picture without pixels, whose rows are flat at their own number.
struct Feed {
  // Fills the buffer even when it is about to report a failure. The row number fits a byte because
  // the source has only ten rows.
  static int32_t WINAPI read(const BitmapDesc*, uint8_t* buffer, int32_t row, int32_t, uint32_t bytes, UserData self) {
    auto& feed = *reinterpret_cast<Feed*>(self);
    feed.rows.push_back(row);
    feed.mostBytes = std::max(feed.mostBytes, bytes);
    std::fill_n(buffer, bytes, static_cast<uint8_t>(row));
    return feed.result;
  }

  // The context keeps the address of this Feed as its user data, so the Feed must stay in place
  // and outlive the Stream. The tests declare it first for that reason.
  Stream start(int width, int height, uint32_t flags) {
    ResizeContext* context = nullptr;
    EXPECT_EQ(
        geoStartResize(&source, width, height, 0, nullptr, 0, flags, read, reinterpret_cast<UserData>(this), &context),
        SUCCESS);
    return Stream(context);
  }

  BitmapDesc source{.width = 100, .height = 10, .bitsPerPixel = 24};
  std::vector<int> rows;
  uint32_t mostBytes = 0;
  // What read() returns next; a test sets an error here to make reading fail.
  int32_t result = SUCCESS;
};

TEST(StreamingResize, AsksForEachSourceRowOnceInOrderAndOnlyForTheWindow) {
  for (const uint32_t filter : kFilters) {
    for (const int height : {2, 7, 33}) {
      Feed feed;
      const Stream stream = feed.start(200, height, filter);
      for (int row = 0; row < height; ++row) rowOf(stream, row, 3 * 10, 90);
      // The search is for a neighbour that is not greater than the one before, so finding none
      // means the rows strictly ascend, without repeats.
      EXPECT_EQ(std::ranges::adjacent_find(feed.rows, std::greater_equal()), feed.rows.end());
      // Ten target columns from 90 cover source columns 45 to 49 at twice the width. The limit of
      // 18 pixels leaves room for the neighbours a filter needs, yet is far below the 300 bytes of
      // a full row.
      EXPECT_LE(feed.mostBytes, 3u * 18);
    }
  }
}

TEST(StreamingResize, NeedsNoMemoryForTheResult) {
  Feed feed;
  // The whole result would take about 193 TB, so it cannot have been built in advance.
  const Stream stream = feed.start(30'000, INT32_MAX, RESIZE_CUBIC);
  // Room for the row numbers is made before the fault is set, since read() appends to this vector
  // while allocations fail.
  feed.rows.reserve(4);
  Bytes row(3 * 30'000);
  {
    const InjectedFault fault(Fault::allocation, 0);
    EXPECT_EQ(geoGetResizedRow(stream.get(), row.data(), INT32_MAX - 1, 0, row.size()), SUCCESS);
  }
  EXPECT_EQ(std::ranges::count(row, 9), std::ssize(row));
}

TEST(StreamingResize, PassesOnAFailedReadAndRecovers) {
  Feed feed;
  const Stream stream = feed.start(1, 20, RESIZE_AVERAGE);
  Bytes out(3, 0xEE);
  feed.result = -77;
  EXPECT_EQ(geoGetResizedRow(stream.get(), out.data(), 9, 0, 3), -77);
  // A failed read leaves the caller's buffer untouched.
  EXPECT_THAT(out, Each(0xEE));
  feed.result = SUCCESS;
  // At twice the height source row 4 sits exactly at target row 9, so no other row is mixed in.
  // The same request succeeding shows that the failed row was not taken as loaded.
  EXPECT_THAT(rowOf(stream, 9, 3), Each(4));
}

TEST(StreamingResize, ConvertsOrDithersToTheOutputFormat) {
  TestBitmap colors = blankBitmap(2, 1, 24);
  setValues(*colors, {0xFF0000, 0x0000FF});
  // Red comes first unless RESIZE_OUT_BGR is given. Two pixels take six bytes, and the last two
  // are zero padding.
  EXPECT_THAT(rowOf(start(*colors, 2, 1, 0, 0), 0, 8), ElementsAre(255, 0, 0, 0, 0, 255, 0, 0));
  EXPECT_THAT(rowOf(start(*colors, 2, 1, 8, RESIZE_OUT_GRAY), 0, 2), ElementsAre(grayOf(255, 0, 0), grayOf(0, 0, 255)));
  const RGBQUAD palette[] = {rgbQuad(0, 0, 0), rgbQuad(0, 0, 255), rgbQuad(255, 0, 0)};
  const Stream indices = start(*colors, 4, 1, 4, 0, palette);
  // The four pixels have the indices 2, 2, 1, 1, with the left one in the high half of a byte.
  // From column 1 they are shifted to start at the high half again: 2, 1, 1 and a zero.
  EXPECT_THAT(rowOf(indices, 0, 2), ElementsAre(0x22, 0x11));
  EXPECT_THAT(rowOf(indices, 0, 2, 1), ElementsAre(0x21, 0x10));
  EXPECT_THAT(rowOf(indices, 0, 1, 1), ElementsAre(0x20));

  TestBitmap gray = grayColumn({128});
  // Level 128 is about half of white, so the 64 pixels must alternate between the two colors.
  const Bytes dithered = rowOf(start(*gray, 64, 1, 1, DITHER_FLOYD_STEINBERG << RESIZE_DITHER_SHIFT), 0, 8);
  EXPECT_THAT(dithered, Each(testing::AnyOf(0x55, 0xAA)));

  TestBitmap deep = blankBitmap(2, 1, 16);
  deep->colorOrder = PIXORDER_GRAY;
  // Samples of ten bits lose two on the way to eight: 1023 becomes 255 and 512 becomes 128.
  deep->displayHighBit = 9;
  setValues(*deep, {1023, 512});
  EXPECT_THAT(rowOf(start(*deep, 2, 1, 8, 0), 0, 2), ElementsAre(255, 128));
  deep->displayHighBit = 15;
  deep->flags |= BMF_SIGNED;
  // The first sample is -100 in 16 bits. Averaged as signed with 300 it gives 100, low byte first.
  setValues(*deep, {0x10000 - 100, 300});
  EXPECT_THAT(rowOf(start(*deep, 1, 1, 0, RESIZE_AVERAGE | RESIZE_OUT_GRAY), 0, 2), ElementsAre(100, 0));
}

TEST(StreamingResize, RefusesRequestsOutsideTheTargetAndSurvivesFailedAllocations) {
  TestBitmap source = noiseBitmap(8, 4, 4);
  const Stream stream = start(*source, 0, 2, 24, 0);
  uint8_t out[16];
  // A width of 0 follows from the height: 8 x 4 at height 2 becomes 4 wide, or 12 bytes. So row 2
  // and column 4 are just outside, and two bytes are less than one pixel.
  const int requests[][3] = {{2, 0, 12}, {-1, 0, 12}, {0, 4, 12}, {0, -1, 12}, {0, 0, 2}};
  for (const auto& [row, column, bytes] : requests) {
    EXPECT_EQ(geoGetResizedRow(stream.get(), out, row, column, bytes), ERR_INVALID_PARAMETER);
  }
  EXPECT_EQ(geoGetResizedRow(nullptr, out, 0, 0, 12), ERR_INVALID_PARAMETER);

  ResizeContext* context = nullptr;
  const auto begin = [&](int height, int bits) {
    return geoStartResize(source.get(), 0, height, bits, nullptr, 0, RESIZE_CUBIC, nullptr, 0, &context);
  };
  EXPECT_EQ(begin(0, 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(begin(9, 9), ERR_INVALID_PARAMETER);
  failEachInTurn(
      Fault::allocation, [&] { return begin(9, 0); }, [](int32_t code) { EXPECT_EQ(code, ERR_NO_MEMORY); });
  // begin() hands out a bare pointer, not a Stream, so the context left after the runs has to be
  // stopped here.
  EXPECT_EQ(geoStopResize(context), SUCCESS);
}

}  // namespace
}  // namespace vexo::test
