/*
 * Checks the exchange between an overlay and one bit plane of its image, in both directions. The
 * tests give overlay slot 0 a bit position, run the update and compare the picture as shown with
 * withPlane's model. The flags decide the direction: with OVERLAY_WRITE_PLANE the overlay goes
 * into the plane, without it the plane is read into the overlay.
 */
#include "geometry/overlay/bit_planes.h"

#include <gtest/gtest.h>

#include "geometry/overlay/overlays.h"
#include "geometry/scene.h"
#include "kernel/descriptor/region.h"

namespace vexo::test {
namespace {

constexpr int kBit = 6;

void setBitPosition(BitmapDesc& image) {
  const OverlayAttributes attributes{.bitPosition = kBit};
  ASSERT_EQ(geoSetOverlayAttributes(&image, 0, &attributes, OVA_BIT_POSITION), SUCCESS);
}

// Builds the expected picture by replacing bit 6 of each pixel with what `plane` returns, which
// must be 0 or 1. With 0, a pixel of 0xFF becomes 0xBF.
Grid withPlane(const Grid& pixels, const std::function<uint64_t(int x, int y, uint64_t old)>& plane) {
  return makeGrid(pixels.width, pixels.height, [&](int x, int y) {
    return (pixels.at(x, y) & ~(1 << kBit)) | plane(x, y, pixels.at(x, y) >> kBit & 1) << kBit;
  });
}

TEST(BitPlanes, AnOverlayGoesIntoItsPlaneAndComesBackInEveryPerspective) {
  for (const int bits : {8, 12, 16}) {
    for (const uint32_t perspective : kAllPerspectives) {
      SCOPED_TRACE(testing::Message() << bits << " bits, perspective " << perspective);
      TestBitmap scene = makeScene(9, 6, bits, perspective, perspective == 4 ? Store::disk : Store::mapped);
      // Without a region the whole plane may be written. The exchange leaves a null pointer
      // behind, so the region is not freed again with the scene.
      imgFreeBitmapRegion(std::exchange(scene->region, nullptr));
      setBitPosition(*scene);
      const View before = viewOf(*scene);
      // Clearing as well sets the plane to 0 where the overlay does not reach.
      ASSERT_EQ(geoUpdateOverlayBits(scene.get(), 0, OVERLAY_WRITE_PLANE | OVERLAY_CLEAR_PLANE), SUCCESS);
      EXPECT_EQ(shownPixels(*scene),
                withPlane(before.pixels, [&](int x, int y, uint64_t) { return before.overlay.at(x, y); }));

      ASSERT_EQ(geoUpdateOverlayBits(scene.get(), 0, 0), SUCCESS);
      EXPECT_EQ(shownOverlay(*scene), before.overlay);
      // The overlay keeps its five columns, though only four of them lie over the picture.
      EXPECT_EQ(shownPixels(*scene->overlays->slots[0].bitmap).width, 5);
    }
  }
}

TEST(BitPlanes, OnlySamplesUnderTheOverlayAndInsideTheRegionAreWritten) {
  TestBitmap scene = makeScene(9, 6, 12, PERSP_BOTTOM_LEFT);
  setBitPosition(*scene);
  const View before = viewOf(*scene);
  ASSERT_EQ(geoUpdateOverlayBits(scene.get(), 0, OVERLAY_WRITE_PLANE), SUCCESS);
  // Without OVERLAY_CLEAR_PLANE, samples beside the overlay or outside the region keep their old
  // bit.
  EXPECT_EQ(shownPixels(*scene), withPlane(before.pixels, [&](int x, int y, uint64_t old) {
              return x < 4 && y >= 2 && y < 5 && before.region.at(x, y) ? before.overlay.at(x, y) : old;
            }));
}

TEST(BitPlanes, AnOverlayWithoutASizeReachesToTheFarCorner) {
  TestBitmap image = noiseBitmap(9, 6, 8);
  image->viewPerspective = PERSP_RIGHT_BOTTOM;
  const OverlayAttributes attributes{.originX = 2, .originY = 1, .bitPosition = kBit};
  ASSERT_EQ(geoSetOverlayAttributes(image.get(), 0, &attributes, OVA_ORIGIN | OVA_BIT_POSITION), SUCCESS);
  ASSERT_EQ(geoUpdateOverlayBits(image.get(), 0, 0), SUCCESS);
  const Grid pixels = shownPixels(*image);
  // In this perspective the 9 by 6 bitmap shows as 6 by 9. From the origin (2, 1) to the far
  // corner that leaves 4 by 8.
  EXPECT_EQ(shownPixels(*image->overlays->slots[0].bitmap),
            makeGrid(4, 8, [&](int x, int y) { return pixels.at(x + 2, y + 1) >> kBit & 1; }));
}

TEST(BitPlanes, NeedAGrayDepthASlotAPositionAndPixels) {
  EXPECT_EQ(geoUpdateOverlayBits(blankBitmap(4, 4, 24).get(), 0, 0), ERR_INVALID_BITS);
  TestBitmap image = blankBitmap(4, 4, 8);
  EXPECT_EQ(geoUpdateOverlayBits(image.get(), 0, 0), ERR_NO_OVERLAY);
  // An origin of 4 lies just past the last column. The calls below supply one missing thing at a
  // time, and each gets as far as the next error.
  const OverlayAttributes outside{.originX = 4};
  ASSERT_EQ(geoSetOverlayAttributes(image.get(), 0, &outside, OVA_ORIGIN), SUCCESS);
  EXPECT_EQ(geoUpdateOverlayBits(image.get(), 0, 0), ERR_OVERLAY_BIT_POSITION);
  setBitPosition(*image);
  // The slot exists by now but holds no pixels to write.
  EXPECT_EQ(geoUpdateOverlayBits(image.get(), 0, OVERLAY_WRITE_PLANE), ERR_NO_OVERLAY);
  // Reading fails as well: from column 4 of a 4-pixel image no width is left.
  EXPECT_EQ(geoUpdateOverlayBits(image.get(), 0, 0), ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vexo::test
