/*
 * Paints one-bit overlays over a plain gray picture on a GDI screen and compares the result with a
 * model of the two. Scene puts a noise overlay into slot 2 and builds the expected canvas by
 * running the pixel model twice, once for the picture and once for the marks. The plain picture
 * makes stray colours easy to tell from ink.
 */
#include "display/gdi/overlay_paint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "display/gdi/screen.h"
#include "geometry/overlay/overlays.h"

namespace vexo::test {
namespace {

constexpr int kSide = 96;
constexpr uint32_t kInk = rgb(250, 10, 70);

// Gray, with an overlay of 9 x 7 pixels at (10, 20).
struct Scene {
  // The members are built before this body runs, so both bitmaps exist when the slot is filled.
  // RGB packs red into the low byte, as GDI does, while kInk has it on top; both are the same
  // colour.
  explicit Scene(uint32_t flags, uint32_t perspective = PERSP_TOP_LEFT) {
    bitmap->viewPerspective = perspective;
    const OverlayAttributes attributes{.originX = 10, .originY = 20, .color = RGB(250, 10, 70), .flags = flags};
    EXPECT_EQ(geoSetOverlayBitmap(bitmap.get(), 2, overlay.get(), OVERLAY_COPY), SUCCESS);
    EXPECT_EQ(geoSetOverlayAttributes(bitmap.get(), 2, &attributes, OVA_ORIGIN | OVA_COLOR | OVA_FLAGS), SUCCESS);
    setValues(*bitmap, std::vector<uint64_t>(40 * 40, gray(128)));
  }

  // The picture over all of `dst`, and the overlay only inside `clip`.
  Canvas expected(const RECT& dst, const RECT& clip) const {
    Canvas canvas(kSide, kSide);
    paintModel(canvas, *bitmap, wholeInto(*bitmap, dst));
    Canvas marks(kSide, kSide);
    // This is the picture's 40 x 40 frame seen from the overlay's origin, so overlay pixel (0, 0)
    // lands on picture pixel (10, 20). On a destination 80 wide from 0, its column 0 covers x 20
    // and 21. The frame is square and so serves a turned picture too.
    paintModel(marks, *overlay, {{-10, -20, 30, 20}, {0, 0, 9, 7}, dst, clip});
    for (size_t i = 0; i < marks.pixels.size(); ++i) {
      // Clear overlay pixels come out black in the model and those outside it stay unpainted; both
      // let the picture through.
      if (marks.pixels[i] == gray(255)) canvas.pixels[i] = kInk;
    }
    return canvas;
  }

  TestBitmap bitmap = blankBitmap(40, 40, 24);
  TestBitmap overlay = noiseBitmap(9, 7, 1);
};

TEST(OverlayPaint, ShowsSetPixelsOnlyScaledWithThePicture) {
  // Averaging cannot change a plain gray picture, but blended marks would give colours that are
  // neither gray nor ink. The result must therefore be the same in each mode, and mode and DC must
  // come back unchanged.
  for (const uint32_t flags : {0u, uint32_t{DISP_PALETTE_INDICES}, DISP_MONO_A | DISP_RESAMPLE_AVERAGE}) {
    const ScopedDisplayMode mode(kAllModes, flags);
    for (const uint32_t perspective : {PERSP_TOP_LEFT, PERSP_BOTTOM_LEFT, PERSP_RIGHT_TOP}) {
      Scene scene(OVL_SHOWN | OVL_FOLLOW, perspective);
      for (const RECT& dst : {RECT{0, 0, 80, 80}, {3, 5, 70, 94}, {0, 0, 29, 23}}) {
        const Screen screen(kSide, kSide);
        const auto before = screen.state();
        ASSERT_EQ(screen.paint(*scene.bitmap, wholeInto(*scene.bitmap, dst)), SUCCESS);
        EXPECT_EQ(difference(screen.canvas(), scene.expected(dst, dst)), "")
            << "mode " << flags << ", perspective " << perspective << ", width " << dst.right;
        EXPECT_EQ(screen.state(), before);
        EXPECT_EQ(dspGetDisplayMode(), flags);
      }
    }
  }
}

// Rounding may move an edge by a pixel, but must never let a clear pixel through.
TEST(OverlayPaint, ATurnedOverlayLeavesNoFringe) {
  for (const uint32_t perspective : kAllPerspectives) {
    Scene scene(OVL_SHOWN | OVL_FOLLOW);
    // Turns the bitmap that the slot holds, which is the one that gets painted.
    scene.bitmap->overlays->slots[2].bitmap->viewPerspective = perspective;
    const Screen screen(kSide, kSide);
    ASSERT_EQ(screen.paint(*scene.bitmap, wholeInto(*scene.bitmap, {3, 5, 70, 94})), SUCCESS);
    const Canvas shown = screen.canvas();
    EXPECT_GT(std::ranges::count(shown.pixels, kInk), 0) << perspective;
    // Gray, ink and the unpainted colour all differ from 0, so a black pixel betrays a clear
    // overlay pixel that was copied.
    EXPECT_EQ(std::ranges::count(shown.pixels, 0u), 0) << perspective;
  }
}

TEST(OverlayPaint, APinnedOverlayKeepsInsideItsBoxAndBothClips) {
  Scene scene(OVL_SHOWN);
  const RECT dst{0, 0, 80, 80};
  const RECT dstClip{23, 0, 80, 80};
  const Screen screen(kSide, kSide);
  ASSERT_EQ(screen.paint(*scene.bitmap, wholeInto(*scene.bitmap, dst)), SUCCESS);
  // A pinned overlay has a box at its origin with the unscaled size of the picture, (10, 20) to
  // (50, 60). At twice the size the marks cover x 20 to 37 and y 40 to 53.
  EXPECT_EQ(difference(screen.canvas(), scene.expected(dst, {10, 20, 50, 60})), "");

  const Screen clipped(kSide, kSide);
  IntersectClipRect(clipped.dc(), 0, 0, kSide, 47);
  ASSERT_EQ(dspPaintOverlays(clipped.dc(), scene.bitmap.get(), nullptr, nullptr, &dst, &dstClip, SRCCOPY), SUCCESS);
  // The left edge 23 comes from dstClip and the bottom 47 from the clip of the DC, so both cut
  // into the marks.
  Canvas expected = scene.expected(dst, {23, 20, 50, 47});
  // Here the overlays are painted without the picture, so where the model has gray the screen
  // stays unpainted.
  std::ranges::replace(expected.pixels, gray(128), kUnpainted);
  EXPECT_EQ(difference(clipped.canvas(), expected), "");
}

// Slot 0 has no bitmap, slot 1 has one with no pixel set, and the scene's slot 2 lacks OVL_SHOWN.
// Painting all slots passes over them with success, but asking for the empty slot by its number is
// an error.
TEST(OverlayPaint, SkipsHiddenBlankAndEmptySlots) {
  Scene scene(OVL_FOLLOW);
  BitmapDesc* bitmap = scene.bitmap.get();
  TestBitmap blank = blankBitmap(5, 5, 1);
  const OverlayAttributes shown{.color = RGB(1, 2, 3), .flags = OVL_SHOWN | OVL_FOLLOW};
  ASSERT_EQ(geoSetOverlayBitmap(bitmap, 0, nullptr, OVERLAY_COPY), SUCCESS);
  ASSERT_EQ(geoSetOverlayBitmap(bitmap, 1, blank.get(), OVERLAY_COPY), SUCCESS);
  for (const int index : {0, 1}) {
    ASSERT_EQ(geoSetOverlayAttributes(bitmap, index, &shown, OVA_COLOR | OVA_FLAGS), SUCCESS);
  }
  const RECT dst{0, 0, 40, 40};
  const Screen screen(40, 40);
  EXPECT_EQ(dspPaintOverlays(screen.dc(), bitmap, nullptr, nullptr, &dst, nullptr, SRCCOPY), SUCCESS);
  EXPECT_THAT(screen.canvas().pixels, testing::Each(kUnpainted));
  EXPECT_EQ(dspPaintOverlay(screen.dc(), bitmap, 0, nullptr, nullptr, &dst, nullptr, SRCCOPY), ERR_NO_OVERLAY);
  EXPECT_EQ(dspPaintOverlay(screen.dc(), bitmap, 16, nullptr, nullptr, &dst, nullptr, SRCCOPY), ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vexo::test
