/*
 * Converts scenes between every pair of perspectives, first into a copy and then back in place,
 * and demands that the viewed picture stays equal and the stored pixels return to what they were.
 * A second test has a copy share parts with its source and checks that the source still shows the
 * same.
 */
#include "geometry/transform/perspective_change.h"

#include <gmock/gmock.h>

#include "support/scene.h"

namespace vexo::test {
namespace {

constexpr uint32_t kSize = sizeof(BitmapDesc);

TEST(PerspectiveChange, NothingThatIsShownChangesAndNothingIsReported) {
  const StatusLog log;
  for (const uint32_t from : kAllPerspectives) {
    for (const uint32_t to : kAllPerspectives) {
      SCOPED_TRACE(testing::Message() << from << " to " << to);
      // Height 6 or 7 follows the parity of to, and depth 24 or 3 that of from, so the pairs mix
      // even and odd sides at both depths.
      TestBitmap scene = makeScene(8, 6 + to % 2, from % 2 ? 24 : 3, from);
      scene->xResolution = 72;
      const View before = viewOf(*scene);
      OwnedBitmap copy;
      ASSERT_EQ(geoConvertPerspective(copy.get(), scene.get(), kSize, to), SUCCESS);
      EXPECT_EQ(copy->viewPerspective, to);
      EXPECT_EQ(viewOf(*copy), before);
      // When exactly one of the two perspectives is sideways the stored axes swap, so the 72 set
      // on x must turn up on y.
      EXPECT_EQ(isSideways(from) == isSideways(to) ? copy->xResolution : copy->yResolution, 72);
      ASSERT_EQ(geoConvertPerspective(nullptr, copy.get(), 0, from), SUCCESS);
      EXPECT_EQ(pixelsOf(*copy), pixelsOf(*scene));
      EXPECT_EQ(viewOf(*copy), before);
    }
  }
  EXPECT_THAT(log.percents(), testing::IsEmpty());
}

TEST(PerspectiveChange, ACopyThatSharesPartsLeavesThemAlone) {
  TestBitmap scene = makeScene(8, 6, 8, PERSP_TOP_LEFT);
  const View before = viewOf(*scene);
  for (const uint32_t flags : {CLONE_ALLOCATE | CLONE_REGION, CLONE_ALLOCATE}) {
    OwnedBitmap copy(flags);
    ASSERT_EQ(geoChangePerspective(copy.get(), scene.get(), kSize, PERSP_LEFT_TOP, flags), SUCCESS);
    EXPECT_EQ(shownPixels(*copy), before.pixels);
    EXPECT_EQ(copy->overlays, scene->overlays);
    EXPECT_EQ(viewOf(*scene), before);
  }
}

}  // namespace
}  // namespace vexo::test
