/*
 * Exercises two rectangle helpers on small integer rectangles whose results can be worked out by
 * hand.
 */
#include "display/rectangles.h"

#include <gtest/gtest.h>

#include <array>

namespace vexo::test {
namespace {

using Edges = std::array<LONG, 4>;

Edges edgesOf(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// A 100 by 50 box at 4:3 is too wide, so its width becomes 50 * 4 / 3 = 67 and its right edge 77;
// at 10:1 the height shrinks to 7.
TEST(Rectangles, FitAnAspectByWhicheverSideIsShort) {
  RECT rect{};
  dspSetRect(&rect, 10, 20, 110, 70);
  EXPECT_EQ(dspFitAspect(&rect, 4, 3), 77);
  EXPECT_EQ(edgesOf(rect), (Edges{10, 20, 77, 70}));
  EXPECT_EQ(dspFitAspect(&rect, 10, 1), 77);
  EXPECT_EQ(edgesOf(rect), (Edges{10, 20, 77, 27}));
}

TEST(Rectangles, GoToTheViewAndBack) {
  const BitmapDesc bitmap{.width = 10, .height = 6, .viewPerspective = PERSP_RIGHT_TOP};
  const RECT src{1, 2, 8, 5};
  RECT view{};
  RECT clipView{};
  ASSERT_EQ(dspMapSourceRects(&bitmap, &src, &src, &view, &clipView), SUCCESS);
  // The quarter turn measures x from the height: 6 - 5 = 1 and 6 - 2 = 4.
  EXPECT_EQ(edgesOf(view), (Edges{1, 1, 4, 8}));
  ASSERT_EQ(dspRectFromView(&bitmap, &clipView), SUCCESS);
  EXPECT_EQ(edgesOf(clipView), edgesOf(src));
}

}  // namespace
}  // namespace vexo::test
