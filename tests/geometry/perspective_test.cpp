/*
 * Checks the eight perspectives, which say how the stored rows and columns map to the picture
 * shown. Some functions only convert points and rectangles or edit the field, others rearrange the
 * stored pixels so that the picture stays the same. The tests therefore compare two readings of a
 * bitmap: storedGrid for the layout in memory and shownPixels or viewOf for what is seen.
 */
#include "geometry/perspective.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "geometry/scene.h"
#include "geometry/transform/perspective_change.h"

namespace vexo::test {
namespace {

constexpr uint32_t kSize = sizeof(BitmapDesc);

// All 15 values differ, so a single misplaced pixel shows up.
const Grid kNumbered = makeGrid(5, 3, [](int x, int y) { return 5 * y + x; });

TEST(Perspective, ChangesPointsAndRectanglesLeadToTheSamePixelsInTheOtherLayout) {
  for (const uint32_t from : kAllPerspectives) {
    for (const uint32_t to : kAllPerspectives) {
      SCOPED_TRACE(testing::Message() << from << " to " << to);
      const TestBitmap bitmap = bitmapShowing(kNumbered, 8, from);
      const Grid own = storedGrid(*bitmap);
      const Grid other = storedGrid(*bitmapShowing(kNumbered, 8, to));
      uint32_t flip = 9, angle = 9;
      ASSERT_EQ(geoGetPerspectiveChange(from, to, &flip, &angle), SUCCESS);
      // The flip is applied before the turn. With a quarter turn the opposite order gives another
      // picture.
      EXPECT_EQ(turned(flip ? flipped(own) : own, angle / 90), other);
      EXPECT_LT(angle, 360u);

      int32_t x = 0, y = 2;
      ASSERT_EQ(geoPointToPerspective(bitmap.get(), to, &x, &y), SUCCESS);
      // The fallback 99 is no pixel value, so a point that lands outside the other layout fails
      // the comparison.
      EXPECT_EQ(other.at(x, y, 99), own.at(0, 2));
      ASSERT_EQ(geoPointFromPerspective(bitmap.get(), to, &x, &y), SUCCESS);
      EXPECT_EQ(std::tuple(x, y), std::tuple(0, 2));

      RECT rect{0, 0, own.width, own.height};
      // The whole bitmap must map to the whole of the other layout, with left and top still the
      // smaller sides.
      ASSERT_EQ(geoRectToPerspective(bitmap.get(), to, &rect), SUCCESS);
      EXPECT_EQ(std::tuple(rect.left, rect.top, rect.right, rect.bottom), std::tuple(0, 0, other.width, other.height));
    }
  }
}

TEST(Perspective, TheFieldAloneFlipsMirrorsAndTurnsThePicture) {
  for (const uint32_t perspective : kAllPerspectives) {
    TestBitmap bitmap = bitmapShowing(kNumbered, 8, perspective);
    // Each step builds on the one before: a flip and a mirror together make a half turn, 450
    // degrees add one quarter to it, and -90 take that quarter back.
    ASSERT_EQ(geoFlipPerspective(bitmap.get()), SUCCESS);
    EXPECT_EQ(shownPixels(*bitmap), flipped(kNumbered));
    ASSERT_EQ(geoMirrorPerspective(bitmap.get()), SUCCESS);
    EXPECT_EQ(shownPixels(*bitmap), turned(kNumbered, 2));
    ASSERT_EQ(geoRotatePerspective(bitmap.get(), 450), SUCCESS);
    EXPECT_EQ(shownPixels(*bitmap), turned(kNumbered, 3));
    ASSERT_EQ(geoRotatePerspective(bitmap.get(), -90), SUCCESS);
    EXPECT_EQ(shownPixels(*bitmap), turned(kNumbered, 2));
  }
}

TEST(Perspective, ValuesOutsideOneToEightAreNeverUsedOrStored) {
  TestBitmap bitmap = blankBitmap(4, 2, 8);
  uint32_t flip = 7, angle = 7;
  int32_t x = 1, y = 0;
  EXPECT_EQ(geoGetPerspectiveChange(0, 1, &flip, &angle), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoPointToPerspective(bitmap.get(), 9, &x, &y), ERR_INVALID_PARAMETER);
  // A null destination asks for a change in place, so the bitmap itself must come through the
  // refusal untouched.
  EXPECT_EQ(geoConvertPerspective(nullptr, bitmap.get(), kSize, 9), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoRotatePerspective(bitmap.get(), 45), ERR_INVALID_PARAMETER);
  EXPECT_EQ(std::tuple(flip, angle, x, y, bitmap->viewPerspective), std::tuple(7u, 7u, 1, 0, 1u));
  // Written into the field directly, an invalid value is left as it is: the flip reports success
  // without changing it, and the turn refuses.
  bitmap->viewPerspective = 9;
  EXPECT_EQ(geoFlipPerspective(bitmap.get()), SUCCESS);
  EXPECT_EQ(geoRotatePerspective(bitmap.get(), 90), ERR_INVALID_PARAMETER);
  EXPECT_EQ(bitmap->viewPerspective, 9u);
}

TEST(PerspectiveChange, NothingThatIsShownChangesAndNothingIsReported) {
  // Has to exist before the loops, as it records what is reported while it is alive.
  const StatusLog log;
  for (const uint32_t from : kAllPerspectives) {
    for (const uint32_t to : kAllPerspectives) {
      SCOPED_TRACE(testing::Message() << from << " to " << to);
      TestBitmap scene = makeScene(8, 6 + to % 2, from % 2 ? 24 : 3, from);
      scene->xResolution = 72;
      const View before = viewOf(*scene);
      OwnedBitmap copy;
      ASSERT_EQ(geoConvertPerspective(copy.get(), scene.get(), kSize, to), SUCCESS);
      EXPECT_EQ(copy->viewPerspective, to);
      EXPECT_EQ(viewOf(*copy), before);
      // Perspectives above 4 swap the sides. Crossing between the two halves, say from 1 to 6,
      // moves the horizontal resolution to the vertical field.
      EXPECT_EQ((from > 4) == (to > 4) ? copy->xResolution : copy->yResolution, 72);
      ASSERT_EQ(geoConvertPerspective(nullptr, copy.get(), 0, from), SUCCESS);
      // Going there and back must restore the stored bytes, not just the picture.
      EXPECT_EQ(pixelsOf(*copy), pixelsOf(*scene));
      EXPECT_EQ(viewOf(*copy), before);
    }
  }
  EXPECT_THAT(log.percents(), testing::IsEmpty());
}

TEST(PerspectiveChange, ACopyThatSharesPartsLeavesThemAlone) {
  TestBitmap scene = makeScene(8, 6, 8, PERSP_TOP_LEFT);
  const View before = viewOf(*scene);
  // Neither set of flags asks for overlays of its own, and the second leaves the region out as
  // well.
  for (const uint32_t flags : {CLONE_ALLOCATE | CLONE_REGION, CLONE_ALLOCATE}) {
    OwnedBitmap copy(flags);
    ASSERT_EQ(geoChangePerspective(copy.get(), scene.get(), kSize, PERSP_LEFT_TOP, flags), SUCCESS);
    EXPECT_EQ(shownPixels(*copy), before.pixels);
    EXPECT_EQ(copy->overlays, scene->overlays);
    // Turning the shared overlays to suit the copy would also change what the source shows.
    EXPECT_EQ(viewOf(*scene), before);
  }
}

}  // namespace
}  // namespace vexo::test
