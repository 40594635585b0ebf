/*
 * Checks the region functions of a bitmap against boolean grids, where a region is a set of pixels
 * and a mode is a formula on two bits. setGrid and gridOf translate between the two forms, and
 * rowRuns and boundsOf read a region in other ways. Two distinctions run through the tests: having
 * no region means the whole bitmap while an empty region means no pixels, and a region may reach
 * outside the bitmap only with clipping off.
 */
#include "geometry/region/bitmap_region.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "geometry/region/record.h"
#include "support/bitmaps.h"
#include "support/faults.h"
#include "support/region_grids.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The table is indexed by mode, so its order has to match the values 0 to 6 of the region modes.
bool combined(uint32_t mode, bool given, bool old) {
  const bool byMode[] = {given && old, given, given && !old, old && !given, given || old, given != old, !given};
  return byMode[mode];
}

// Asks for the largest size any row can need, then lets the second call lower `count` to what this
// row uses. The result holds pairs of a start and an exclusive end.
std::vector<int32_t> rowRuns(const BitmapDesc& bitmap, int row) {
  uint32_t count = 0;
  EXPECT_EQ(rgnGetMaxRowRunSize(&bitmap, &count), SUCCESS);
  std::vector<int32_t> coordinates(count);
  EXPECT_EQ(rgnGetRegionRowRuns(&bitmap, row, coordinates.data(), &count), SUCCESS);
  coordinates.resize(count);
  return coordinates;
}

void setRect(BitmapDesc& bitmap, RECT rect, uint32_t mode = RGNMODE_SET) {
  ASSERT_EQ(rgnSetRectRegion(&bitmap, nullptr, &rect, mode), SUCCESS);
}

TEST(Regions, CombineInEveryModeAsABooleanGridDoes) {
  for (uint32_t seed = 0; seed < 70; ++seed) {
    const uint32_t mode = seed % 7;
    TestBitmap bitmap = blankBitmap(19, 11, 8);
    // The first seven rounds cover each mode on a bitmap without a region, which counts as fully
    // selected.
    if (seed >= 7) {
      ASSERT_EQ(setGrid(*bitmap, randomGrid(5 + seed % 15, 11, seed + 100)), SUCCESS);
    }
    const Grid old = gridOf(*bitmap);
    const Grid given = randomGrid(16, 9, seed);
    // The shifts run from -4 to 6 and from -3 to 5, so the 16 by 9 grid can stick out of the 19 by
    // 11 bitmap on each side.
    const int dx = static_cast<int>(seed % 11) - 4;
    const int dy = static_cast<int>(seed % 9) - 3;
    const RegionTransform shift{.xOffset = dx, .yOffset = dy};
    ASSERT_EQ(setGrid(*bitmap, given, mode, &shift), SUCCESS);

    const Grid expected =
        makeGrid(19, 11, [&](int x, int y) { return combined(mode, given.at(x - dx, y - dy), old.at(x, y)); });
    EXPECT_EQ(gridOf(*bitmap), expected) << "mode " << mode;
    // The function takes the row before the column, hence y before x.
    EXPECT_EQ(makeGrid(19, 11, [&](int x, int y) { return rgnContainsPoint(bitmap.get(), y, x); }), expected);
    uint32_t area = 0;
    EXPECT_EQ(rgnGetArea(bitmap.get(), &area), SUCCESS);
    EXPECT_EQ(static_cast<ptrdiff_t>(area), std::ranges::count(expected.values, 1u));
  }
}

TEST(Regions, AnEmptyOneIsNotTheWholeBitmap) {
  TestBitmap bitmap = blankBitmap(6, 4, 8);
  EXPECT_THAT(rowRuns(*bitmap, 1), ElementsAre(0, 6));
  EXPECT_FALSE(rgnContainsPoint(bitmap.get(), 0, 6));
  // Left equals right, so the region exists but holds no pixels.
  setRect(*bitmap, {2, 1, 2, 3});
  EXPECT_TRUE(rgnHasRegion(bitmap.get()));
  EXPECT_EQ(rgnOffsetBitmapRegion(bitmap.get(), 1, 1), SUCCESS);
  EXPECT_THAT(boundsOf(*bitmap), ElementsAre(0, 0, 0, 0));

  // A null region combined with AND removes the region instead of emptying it.
  EXPECT_EQ(rgnSetRegion(bitmap.get(), nullptr, nullptr, RGNMODE_AND), SUCCESS);
  EXPECT_FALSE(rgnHasRegion(bitmap.get()));
  EXPECT_EQ(rgnOffsetBitmapRegion(bitmap.get(), 2, -1), SUCCESS);
  // The whole bitmap moved by (2, -1) would be 2, -1, 8, 3, and clipping cuts that to 2, 0, 6, 3.
  EXPECT_THAT(boundsOf(*bitmap), ElementsAre(2, 0, 6, 3));
}

TEST(Regions, ReachOutsideOnlyWhenAllowedAndNeverInTheirRowRuns) {
  TestBitmap bitmap = blankBitmap(10, 3, 8);
  ASSERT_EQ(rgnSetClipToBitmap(bitmap.get(), FALSE), SUCCESS);
  setRect(*bitmap, {-9, -1, 25, 2});
  // The gaps leave the runs -9 to -7, -5 to 3, 8 to 20 and 22 to 25. As they lie inside, the
  // bounds stay the same.
  for (const RECT gap : {RECT{-7, -1, -5, 2}, RECT{3, -1, 8, 2}, RECT{20, -1, 22, 2}}) {
    setRect(*bitmap, gap, RGNMODE_OLD_AND_NOT_NEW);
  }
  EXPECT_THAT(boundsOf(*bitmap), ElementsAre(-9, -1, 25, 2));
  RECT clipped{};
  EXPECT_EQ(rgnGetClippedBounds(bitmap.get(), nullptr, &clipped), SUCCESS);
  EXPECT_THAT(sidesOf(clipped), ElementsAre(0, 0, 10, 2));
  // Row -1 is in the region but not in the bitmap, so it has no runs.
  EXPECT_THAT(rowRuns(*bitmap, -1), IsEmpty());

  ASSERT_EQ(rgnSetClipToBitmap(bitmap.get(), TRUE), SUCCESS);
  // Cut to the ten columns, two of the four runs remain, and the second ends at 10 instead of 20.
  EXPECT_THAT(rowRuns(*bitmap, 0), ElementsAre(0, 3, 8, 10));

  ASSERT_EQ(rgnSetClipToBitmap(bitmap.get(), FALSE), SUCCESS);
  setRect(*bitmap, {-2, 1, 4, 5}, RGNMODE_NOT_NEW);
  // The inverse is taken within the smallest rectangle around both the bitmap (0, 0, 10, 3) and
  // the given one, so it also reaches outside the bitmap.
  EXPECT_THAT(boundsOf(*bitmap), ElementsAre(-2, 0, 10, 5));
  // Adding INT32_MAX to the right side would overflow, so the move is refused.
  EXPECT_EQ(rgnOffsetBitmapRegion(bitmap.get(), INT32_MAX, 0), ERR_INVALID_PARAMETER);
}

TEST(Regions, TheClipSettingIsOneOrZeroAndChecksItsArguments) {
  TestBitmap bitmap = blankBitmap(6, 4, 8);
  uint32_t clip = 7;
  ASSERT_EQ(rgnGetClipToBitmap(bitmap.get(), &clip), SUCCESS);
  EXPECT_EQ(clip, 1u) << "a new bitmap clips";
  // The second flag makes sure that other bits do not leak into the setting, which has to be
  // exactly 0 or 1.
  bitmap->flags |= BMF_REGION_NOCLIP | BMF_SIGNED;
  ASSERT_EQ(rgnGetClipToBitmap(bitmap.get(), &clip), SUCCESS);
  EXPECT_EQ(clip, 0u);
  bitmap->flags &= ~BMF_REGION_NOCLIP;
  ASSERT_EQ(rgnGetClipToBitmap(bitmap.get(), &clip), SUCCESS);
  EXPECT_EQ(clip, 1u);

  BitmapDesc wrongSize{.size = 163};
  // The second entry has two bad arguments and shows that the bitmap is checked before the output
  // pointer.
  const std::tuple<const BitmapDesc*, uint32_t*, int32_t> kRefused[] = {{nullptr, &clip, ERR_NULL_BITMAP},
                                                                        {nullptr, nullptr, ERR_NULL_BITMAP},
                                                                        {&wrongSize, &clip, ERR_STRUCT_SIZE},
                                                                        {bitmap.get(), nullptr, ERR_INVALID_PARAMETER}};
  for (const auto& [descriptor, out, code] : kRefused) EXPECT_EQ(rgnGetClipToBitmap(descriptor, out), code);
  EXPECT_EQ(rgnSetClipToBitmap(nullptr, TRUE), ERR_NULL_BITMAP);
  EXPECT_EQ(rgnSetClipToBitmap(&wrongSize, TRUE), ERR_STRUCT_SIZE);
}

TEST(Regions, RefuseBadArgumentsAndKeepTheOldRegion) {
  TestBitmap bitmap = blankBitmap(6, 4, 8);
  setRect(*bitmap, {1, 1, 3, 3});
  const RECT rect{0, 0, 2, 2};
  // The height would be 2^32 - 1, more than an int32_t can hold.
  const RECT endless{0, INT32_MIN, 1, INT32_MAX};
  const RegionTransform noDenominator{.yDen = 0};
  const RegionTransform noPerspective{.viewPerspective = 9};
  BitmapDesc wrongSize{.size = 4};
  EXPECT_EQ(rgnSetRectRegion(bitmap.get(), nullptr, &rect, 7), ERR_INVALID_PARAMETER);
  EXPECT_EQ(rgnSetRectRegion(bitmap.get(), &noDenominator, &rect, RGNMODE_SET), ERR_INVALID_PARAMETER);
  EXPECT_EQ(rgnSetRectRegion(bitmap.get(), &noPerspective, &rect, RGNMODE_SET), ERR_INVALID_PARAMETER);
  EXPECT_EQ(rgnSetRectRegion(bitmap.get(), nullptr, &endless, RGNMODE_SET), ERR_NO_MEMORY);
  EXPECT_EQ(rgnSetRectRegion(nullptr, nullptr, &rect, RGNMODE_SET), ERR_NULL_BITMAP);
  // For a null bitmap this function reports another code than rgnSetRectRegion does.
  EXPECT_EQ(rgnSetFromRect(nullptr, nullptr, &rect, RGNMODE_SET), ERR_NOT_ALLOCATED);
  EXPECT_EQ(rgnSetFromRect(&wrongSize, nullptr, &rect, RGNMODE_SET), ERR_STRUCT_SIZE);
  EXPECT_EQ(rgnRemoveRegion(nullptr), ERR_INVALID_PARAMETER);
  EXPECT_THAT(boundsOf(*bitmap), ElementsAre(1, 1, 3, 3));
}

TEST(Regions, SurviveEveryFailedAllocation) {
  TestBitmap bitmap = blankBitmap(9, 7, 8);
  const Grid old = randomGrid(9, 7, 1);
  ASSERT_EQ(setGrid(*bitmap, old), SUCCESS);
  // The changed perspective and the doubled width give the call more work, and with it more
  // allocations that can fail.
  const RegionTransform turned{.viewPerspective = PERSP_RIGHT_TOP, .xNum = 2};
  const RECT rect{1, 1, 9, 4};
  const auto set = [&] { return rgnSetRectRegion(bitmap.get(), &turned, &rect, RGNMODE_XOR); };
  const int failures = failEachInTurn(Fault::allocation, set, [&](int32_t code) {
    EXPECT_EQ(code, ERR_NO_MEMORY);
    // A failed call must leave the old region whole. With XOR, a half-finished change would also
    // spoil the rounds that follow.
    EXPECT_EQ(gridOf(*bitmap), old);
  });
  EXPECT_GT(failures, 10);
}

}  // namespace
}  // namespace vexo::test
