/*
 * Checks painting, framing and filling that are confined to the region of a bitmap. For a
 * rectangular region the pixel model serves as the expectation, with the region in place of the
 * source clip; frames and fills are worked out point by point from rgnContainsPoint. Several tests
 * repeat a call with the same bitmap, so whatever is kept with the region has to stay valid
 * between calls.
 */
#include "display/gdi/region_paint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "display/gdi/screen.h"
#include "display/rectangles.h"
#include "geometry/region/bitmap_region.h"

namespace vexo::test {
namespace {

class RegionPaint : public testing::Test {
  ScopedDisplayMode mode_{kAllModes, 0};
};

constexpr RECT kInside{4, 2, 9, 7};

TestBitmap withRegion(const RECT& inside, uint32_t perspective = PERSP_TOP_LEFT) {
  TestBitmap bitmap = noisyBitmap(12, 10, 24, perspective);
  EXPECT_EQ(rgnSetRectRegion(bitmap.get(), nullptr, &inside, RGNMODE_SET), SUCCESS);
  return bitmap;
}

TEST_F(RegionPaint, PaintsOnlyInsideTheRegion) {
  for (const uint32_t perspective : kAllPerspectives) {
    TestBitmap bitmap = withRegion(kInside, perspective);
    const Bytes rows = pixelsOf(*bitmap);
    // The second source reaches two columns past the bitmap. The third ends at column 3, left of
    // the region, so nothing is painted and the call still succeeds.
    for (const RECT& src : {RECT{0, 0, 12, 10}, {5, 1, 14, 9}, {0, 0, 3, 10}}) {
      SCOPED_TRACE(testing::Message() << "perspective " << perspective << ", source to " << src.right);
      // Twice as wide and three times as high in stored directions; the largest case ends at 32,
      // the edge of the canvas.
      const RECT dst = placeFor(*bitmap, 1, 2, 2 * (src.right - src.left), 3 * (src.bottom - src.top));
      Canvas expected(32, 32);
      paintModel(expected, *bitmap, {src, kInside, dst, dst});
      const Screen stored(32, 32);
      const Screen buffered(32, 32);
      const auto before = stored.state();
      ASSERT_EQ(stored.paint(*bitmap, {src, src, dst, dst}, rgnPaintBitmap), SUCCESS);
      ASSERT_EQ(
          rgnPaintRowBuffer(buffered.dc(), bitmap.get(), &src, nullptr, &dst, nullptr, SRCCOPY, rows.data(), 0, 10),
          SUCCESS);
      EXPECT_EQ(difference(stored.canvas(), expected), "");
      EXPECT_EQ(difference(buffered.canvas(), expected), "");
      // Any clipping that the call does for the region must be gone from the DC afterwards.
      EXPECT_EQ(stored.state(), before);
      EXPECT_EQ(buffered.state(), before);
    }
  }
}

TEST_F(RegionPaint, FollowsTheViewportAndKeepsTheCallersClip) {
  TestBitmap bitmap = withRegion(kInside);
  const RECT dst{0, 0, 12, 10};
  Canvas expected(24, 24);
  paintModel(expected, *bitmap, {dst, kInside, movedBy(dst, 10, 10), {0, 0, 17, 24}});
  // The second pass has a new screen but the same bitmap, so it would catch a paint that shifts or
  // spoils the region it works from.
  for (int pass = 0; pass < 2; ++pass) {
    const Screen screen(24, 24);
    // The clip is set while the origin is still 0, so it ends at device column 17. The viewport
    // then moves the region's column 4 to 14, which leaves columns 4 to 6 to be seen.
    IntersectClipRect(screen.dc(), 0, 0, 17, 24);
    SetViewportOrgEx(screen.dc(), 10, 10, nullptr);
    ASSERT_EQ(rgnPaintBitmap(screen.dc(), bitmap.get(), nullptr, nullptr, &dst, nullptr, SRCCOPY), SUCCESS);
    EXPECT_EQ(difference(screen.canvas(), expected), "") << pass;
  }
}

TEST_F(RegionPaint, ABitmapWithoutARegionIsPaintedWhole) {
  TestBitmap bitmap = noisyBitmap(12, 10, 24);
  const PaintRects rects{{1, 1, 12, 9}, {0, 0, 12, 10}, {2, 2, 19, 13}, {0, 0, 20, 20}};
  Canvas expected(20, 20);
  paintModel(expected, *bitmap, rects);
  const Screen screen(20, 20);
  ASSERT_EQ(screen.paint(*bitmap, rects, rgnPaintBitmap), SUCCESS);
  // Without a region the fill succeeds and draws nothing, which is why the picture is compared
  // after it.
  EXPECT_EQ(rgnFillThroughMask(screen.dc(), bitmap.get(), nullptr, 0xFFFFFF), SUCCESS);
  EXPECT_EQ(difference(screen.canvas(), expected), "");
  EXPECT_EQ(rgnPaintBitmap(screen.dc(), nullptr, nullptr, nullptr, &rects.dst, nullptr, SRCCOPY), ERR_NOT_ALLOCATED);
  EXPECT_EQ(rgnDrawFrame(screen.dc(), nullptr, nullptr, 0), ERR_NULL_BITMAP);
}

TEST_F(RegionPaint, DrawsAFrameOfMarchingStripes) {
  constexpr uint8_t kStripes[] = {0x1E, 0x3C, 0x78, 0xF0, 0xE1, 0xC3, 0x87, 0x0F};
  TestBitmap bitmap = withRegion(kInside);
  // Overlaps the first rectangle and reaches beyond it, which gives the outline inner corners as
  // well as outer ones.
  const RECT notch{6, 4, 12, 10};
  ASSERT_EQ(rgnSetRectRegion(bitmap.get(), nullptr, &notch, RGNMODE_OR), SUCCESS);
  // rgnContainsPoint takes the row before the column.
  const auto inside = [&](int x, int y) { return rgnContainsPoint(bitmap.get(), y, x); };
  for (const int phase : {0, 1, 8, -3}) {
    Canvas expected(14, 12);
    // A pixel belongs to the frame if one of two opposite diagonal neighbours is outside, and the
    // parity of the phase picks the diagonal. It matters at inner corners: (8, 4) has (9, 3)
    // outside and is framed at phase 0, but at phase 1 its neighbours (9, 5) and (7, 3) are both
    // inside.
    const int dx = phase & 1 ? 1 : -1;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 12; ++x) {
        if (!inside(x, y) || (inside(x + dx, y + 1) && inside(x - dx, y - 1))) continue;
        // The mask wraps negative rows too: at y = 0, phase 1 takes row 7 and phase -3 takes row
        // 3, while phase 8 draws the same as phase 0.
        expected.at(x, y) = kStripes[(y - phase) & 7] & 0x80 >> x % 8 ? gray(255) : 0;
      }
    }
    const Screen screen(14, 12);
    const auto before = screen.state();
    ASSERT_EQ(rgnDrawFrame(screen.dc(), bitmap.get(), nullptr, phase), SUCCESS);
    EXPECT_EQ(difference(screen.canvas(), expected), "") << phase;
    EXPECT_EQ(screen.state(), before);
  }
}

TEST_F(RegionPaint, FillsThroughAMaskThatScrollingKeeps) {
  TestBitmap bitmap = withRegion(kInside);
  // XOR takes the single pixel (5, 3) out of the region, so the mask needs a hole and not just a
  // bounding box.
  const RECT hole{5, 3, 6, 4};
  ASSERT_EQ(rgnSetRectRegion(bitmap.get(), nullptr, &hole, RGNMODE_XOR), SUCCESS);
  const Screen screen(24, 24);
  HBITMAP mask = nullptr;
  for (const int offset : {0, 3}) {
    const RegionTransform transform{.xNum = 2, .yNum = 2, .xOffset = offset};
    Canvas expected(24, 24);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        // Dividing by 2 undoes the scale of the transform, and the offset just moves the result.
        // The fill is an XOR with the colour.
        expected.at(x + offset, y) ^= rgnContainsPoint(bitmap.get(), y / 2, x / 2) ? 0xFF0001 : 0;
      }
    }
    ASSERT_EQ(rgnFillThroughMask(screen.dc(), bitmap.get(), &transform, RGB(255, 0, 1)), SUCCESS);
    EXPECT_EQ(difference(screen.canvas(), expected), "");
    // A second fill with the same colour cancels the first, which also leaves the screen unpainted
    // for the next offset.
    ASSERT_EQ(rgnFillThroughMask(screen.dc(), bitmap.get(), &transform, RGB(255, 0, 1)), SUCCESS);
    EXPECT_THAT(screen.canvas().pixels, testing::Each(kUnpainted));
    // Remembers the handle from the first offset. Scrolling changes the offset but not the scale,
    // so the second round must find the same cached mask, which stays with the region and is not
    // deleted here.
    if (!mask) mask = bitmap->region->maskCache;
    EXPECT_EQ(bitmap->region->maskCache, mask);
  }
}

}  // namespace
}  // namespace vexo::test
