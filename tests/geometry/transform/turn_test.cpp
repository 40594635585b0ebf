/*
 * Checks mirrors, flips and right-angle turns of bitmaps against models that do the same to plain
 * pixel grids. A table pairs each call with its model, and one helper runs the whole table on a
 * scene of a given size, depth, perspective and storage. The remaining tests call entry points
 * directly for what the table does not show: turns into a second bitmap, a stopped flip, the size
 * from which compression is kept, progress values and error codes.
 */
#include "geometry/transform/turn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "geometry/transform/mirror.h"
#include "geometry/transform/rotate.h"
#include "kernel/pixels/pixel.h"
#include "support/band_codec.h"
#include "support/scene.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

// The lambdas in kMoves capture nothing, so they convert to the plain function pointer held here.
struct Move {
  const char* name;
  int32_t (*apply)(BitmapDesc*);
  Grid (*model)(const Grid&);
};

// Fixes the number of clockwise quarter turns at compile time, which gives turned the one-argument
// signature that Move::model needs.
template <int kQuarters>
Grid turnedBy(const Grid& grid) {
  return turned(grid, kQuarters);
}

// Angles are in hundredths of a degree: 9000 is a quarter turn clockwise and 36000 a full circle,
// which must change nothing. Keep mirror and flip first, since ProgressKeepsToItsRange picks them
// by index.
const Move kMoves[] = {
    {"mirror", [](BitmapDesc* b) { return geoMirrorBitmap(b); }, mirrored},
    {"flip", [](BitmapDesc* b) { return geoFlipBitmap(b); }, flipped},
    {"clockwise", [](BitmapDesc* b) { return geoTurnBitmap90(b, TRUE, 0, 100); }, turnedBy<1>},
    {"half turn", [](BitmapDesc* b) { return geoTurnBitmap180(b, 0, 100); }, turnedBy<2>},
    {"counter-clockwise", [](BitmapDesc* b) { return geoTurnBitmap90(b, FALSE, 0, 100); }, turnedBy<3>},
    {"by 0", [](BitmapDesc* b) { return geoRotateBitmap(b, 36000, 0, 0); }, turnedBy<0>},
    {"by 9000", [](BitmapDesc* b) { return geoRotateBitmap(b, 9000, ROTATE_FIT_IMAGE, 0); }, turnedBy<1>},
    {"by 18000", [](BitmapDesc* b) { return geoRotateBitmap(b, 18000, 0, 0); }, turnedBy<2>},
    {"by -9000", [](BitmapDesc* b) { return geoRotateBitmap(b, -9000, ROTATE_FIT_IMAGE, 0); }, turnedBy<3>},
    {"about a point",
     [](BitmapDesc* b) { return geoRotateBitmapEx(b, 9000, ROTATE_GIVEN_CENTRE, 0, 0, 100, -3, 2.5F); }, turnedBy<1>},
};

// The expected view comes from a second scene, made without naming a store, so makeScene has to
// give equal content for equal arguments in whatever store. A failed ASSERT leaves only this
// function, and the calling test goes on with its next call.
void checkEveryMove(int width, int height, int bits, uint32_t perspective, Store store) {
  const View before = viewOf(*makeScene(width, height, bits, perspective));
  for (const Move& move : kMoves) {
    SCOPED_TRACE(testing::Message() << move.name << ", " << bits << " bits, perspective " << perspective << ", store "
                                    << static_cast<int>(store));
    TestBitmap scene = makeScene(width, height, bits, perspective, store);
    ASSERT_EQ(move.apply(scene.get()), SUCCESS);
    ASSERT_EQ(viewOf(*scene), before.map(move.model));
  }
}

TEST(RightAngles, PixelsRegionAndOverlayMoveAsShownInEveryPerspective) {
  for (const uint32_t perspective : kAllPerspectives) {
    checkEveryMove(8, 6, 24, perspective, Store::mapped);
    // Eleven pixels of 1 bit are no whole number of bytes, so reversing bytes alone would not
    // mirror the row.
    checkEveryMove(11, 7, 1, perspective, Store::mapped);
    checkEveryMove(9, 6, 12, perspective, Store::mapped);
  }
}

TEST(RightAngles, EveryDepthMovesWhole) {
  for (const int bits : kAllDepths) {
    checkEveryMove(13, 5, bits, PERSP_BOTTOM_LEFT, Store::mapped);
    checkEveryMove(6, 70, bits, PERSP_TOP_LEFT, Store::mapped);
  }
}

TEST(RightAngles, EveryStorageMovesWhole) {
  for (const Store store : kPlainStores) checkEveryMove(9, 67, 4, PERSP_RIGHT_TOP, store);
  checkEveryMove(19, 67, 1, PERSP_BOTTOM_LEFT, Store::runs);
  checkEveryMove(7, 35, 24, PERSP_TOP_LEFT, Store::bands);
}

TEST(RightAngles, CompressedBitmapsTurnInTheirOwnStorage) {
  for (const Store store : {Store::runs, Store::bands}) {
    const auto turn = store == Store::runs ? geoTurnRunLengthBitmap90 : geoTurnBandedBitmap90;
    for (const uint32_t perspective : {PERSP_TOP_LEFT, PERSP_LEFT_TOP}) {
      for (const BOOL clockwise : {TRUE, FALSE}) {
        TestBitmap source = noiseBitmap(37, 21, 1, store);
        // A quarter turn exchanges the sides, so the target must already measure 21 by 37.
        TestBitmap target = blankBitmap(21, 37, 1, store);
        // Changing the perspective leaves the stored pixels alone. The direction of the turn is
        // judged by what is shown, so clockwise has to mean the same under both perspectives.
        source->viewPerspective = target->viewPerspective = perspective;
        // Clears the counts, so that saves covers the turn alone and not the making of the two
        // bitmaps.
        bandCodec = {};
        ASSERT_EQ(turn(source.get(), target.get(), clockwise, 0, 100), SUCCESS);
        EXPECT_LE(bandCodec.saves, 3) << "one for the source's last band, and none twice for the target's";
        EXPECT_EQ(shownPixels(*target), turned(shownPixels(*source), clockwise ? 1 : 3));
        EXPECT_EQ(turn(source.get(), source.get(), clockwise, 0, 100), ERR_INVALID_PARAMETER);
      }
    }
  }
}

TEST(RightAngles, ABandedFlipReversesTheRowsIntoNewBandsAndMirrorsThemWhenAsked) {
  for (const BOOL mirrorRows : {FALSE, TRUE}) {
    SCOPED_TRACE(mirrorRows);
    TestBitmap scene = makeScene(9, 20, 24, PERSP_TOP_LEFT, Store::bands);
    const View before = viewOf(*scene);
    ASSERT_EQ(geoFlipBandedBitmap(scene.get(), 0, 100, mirrorRows), SUCCESS);
    const View after = viewOf(*scene);
    // A flip that also mirrors each row is a half turn.
    const auto model = mirrorRows ? turnedBy<2> : flipped;
    EXPECT_EQ(std::pair(after.pixels, after.region), std::pair(model(before.pixels), model(before.region)));
    EXPECT_EQ(after.overlay, before.overlay) << "overlays are left to the caller";
    EXPECT_NE(scene->flags & BMF_SUPER_COMPRESSED, 0u);
  }
  TestBitmap scene = makeScene(9, 40, 24, PERSP_TOP_LEFT, Store::bands);
  const View before = viewOf(*scene);
  {
    // The braces end the log before the bitmap is read again below.
    const StatusLog log(50);
    EXPECT_EQ(geoFlipBandedBitmap(scene.get(), 0, 100, TRUE), StatusLog::kStopped);
  }
  EXPECT_EQ(viewOf(*scene), before) << "a stopped flip leaves the bitmap as it was";
}

TEST(RightAngles, OnlyVeryLargeBitmapsStayCompressed) {
  // A row of 160 pixels takes 480 bytes, so 37500 rows make 18,000,000 bytes and come out
  // uncompressed, while a single row more keeps the result compressed.
  for (const int height : {37500, 37501}) {
    TestBitmap bitmap = blankBitmap(160, height, 24, Store::bands);
    // Row 1, column 150 turns counter-clockwise to row 160 - 1 - 150 = 9, column 1, where it is
    // looked up below.
    ASSERT_EQ(imgSetPixelColor(bitmap.get(), 1, 150, 0x123456), SUCCESS);
    ASSERT_EQ(geoTurnBitmap90(bitmap.get(), FALSE, 0, 100), SUCCESS);
    EXPECT_EQ(bitmap->flags & BMF_SUPER_COMPRESSED, height == 37500 ? 0u : BMF_SUPER_COMPRESSED);
    EXPECT_EQ(imgGetPixelColor(bitmap.get(), 9, 1), 0x123456u);
  }
}

TEST(RightAngles, ProgressKeepsToItsRange) {
  const auto percentsOf = [](int height, int32_t (*apply)(BitmapDesc*)) {
    TestBitmap bitmap = blankBitmap(4, height, 8);
    // Created after the bitmap, so that only the reports of the call itself are collected.
    const StatusLog log;
    EXPECT_EQ(apply(bitmap.get()), SUCCESS);
    return log.percents();
  };
  EXPECT_THAT(percentsOf(3, kMoves[0].apply), ElementsAre(0, 33, 66, 100));
  // A flip swaps rows in pairs: five rows make two swaps and the middle one stays. A single row
  // has no pair, so only the 0 is reported.
  EXPECT_THAT(percentsOf(5, kMoves[1].apply), ElementsAre(0, 50, 100));
  EXPECT_THAT(percentsOf(1, kMoves[1].apply), ElementsAre(0));
  EXPECT_THAT(percentsOf(2, [](BitmapDesc* b) { return geoTurnBitmap90(b, TRUE, 20, 40); }), ElementsAre(20, 30, 40));
  // The half turn of three rows takes two steps, one for the outer pair and one for the middle
  // row, which still has to be mirrored.
  EXPECT_THAT(percentsOf(3, [](BitmapDesc* b) { return geoTurnBitmap180(b, 20, 40); }), ElementsAre(20, 30, 40));
  // Three steps over a range of 20 add 6, 13 and 20, with fractions dropped.
  EXPECT_THAT(percentsOf(3, [](BitmapDesc* b) { return geoFlipBandedBitmap(b, 20, 40, TRUE); }),
              ElementsAre(20, 26, 33, 40));
  EXPECT_THAT(percentsOf(3, [](BitmapDesc* b) { return geoRotateBitmap(b, 0, 0, 0); }), ElementsAre(0, 100));
}

TEST(RightAngles, EachEntryHasItsCodeForAMissingBitmap) {
  BitmapDesc empty;
  EXPECT_EQ(geoMirrorBitmap(nullptr), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoMirrorBitmap(&empty), ERR_NOT_ALLOCATED);
  EXPECT_EQ(geoFlipBitmap(&empty), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoFlipRows(nullptr), ERR_NOT_ALLOCATED);
  EXPECT_EQ(geoFlipBandedBitmap(nullptr, 0, 100, FALSE), ERR_NOT_ALLOCATED);
  EXPECT_EQ(geoFlipBandedBitmap(&empty, 0, 100, TRUE), ERR_NOT_ALLOCATED);
  EXPECT_EQ(geoTurnBitmap90(nullptr, TRUE, 0, 100), ERR_NULL_BITMAP);
  EXPECT_EQ(geoTurnBitmap180(&empty, 0, 100), ERR_NOT_ALLOCATED);
  EXPECT_EQ(geoRotateBitmap(nullptr, 1, 0, 0), ERR_NULL_BITMAP);
  EXPECT_EQ(geoRotateBitmap(&empty, 1, 0, 0), ERR_NOT_ALLOCATED);
  // The bitmap still has no pixels, so this code shows that the size is checked before the
  // allocation.
  empty.size = 1;
  EXPECT_EQ(geoRotateBitmap(&empty, 1, 0, 0), ERR_STRUCT_SIZE);
}

}  // namespace
}  // namespace vexo::test
