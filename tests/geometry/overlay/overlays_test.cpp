/*
 * Checks how overlays are stored in an image's slots, how their attributes are kept and how they
 * follow the image when it is transformed. Bitmaps go in and out by copy, by sharing or by moving,
 * and the tests tell these apart by comparing pixel pointers and seeing who still holds pixels.
 * Places are compared through placeOf, which reads origin and stored size. Slots run from 0 to 15.
 */
#include "geometry/overlay/overlays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "geometry/scene.h"
#include "geometry/transform/follow.h"
#include "geometry/transform/mirror.h"
#include "geometry/transform/turn.h"
#include "kernel/palette/color_value.h"

namespace vexo::test {
namespace {

constexpr uint32_t kSize = sizeof(BitmapDesc);
constexpr uint32_t kAllFields = OVA_ORIGIN | OVA_COLOR | OVA_FLAGS | OVA_BIT_POSITION | OVA_DETAILS;

const Grid kMarks{3, 2, {1, 0, 0, 1, 1, 0}};

// The unary plus hands std::tuple a plain value instead of a reference into the slot.
auto placeOf(const OverlaySlot& slot) {
  return std::tuple(+slot.originX, +slot.originY, slot.bitmap->width, slot.bitmap->height);
}

TEST(Overlays, BitmapsAreCopiedSharedOrMoved) {
  TestBitmap image = blankBitmap(8, 8, 8);
  TestBitmap given = bitmapShowing(kMarks, 1);
  const uint8_t* pixels = given->data;
  ASSERT_EQ(geoSetOverlayBitmap(image.get(), 2, given.get(), OVERLAY_COPY), SUCCESS);
  // The move has to come after the copy, as it leaves `given` without pixels.
  ASSERT_EQ(geoSetOverlayBitmap(image.get(), 15, given.get(), OVERLAY_MOVE), SUCCESS);
  EXPECT_FALSE(isAllocated(given.get()));
  EXPECT_NE(image->overlays->slots[2].bitmap->data, pixels);

  // Handing back what was shared must not free it on the way.
  BitmapDesc shared;
  ASSERT_EQ(geoGetOverlayBitmap(image.get(), 15, &shared, kSize, OVERLAY_SHARE), SUCCESS);
  ASSERT_EQ(geoSetOverlayBitmap(image.get(), 15, &shared, OVERLAY_SHARE), SUCCESS);
  EXPECT_EQ(shared.data, pixels);
  // The slot's own pixels are the source here, so they must be copied before the slot lets go of
  // them.
  ASSERT_EQ(geoSetOverlayBitmap(image.get(), 15, &shared, OVERLAY_COPY), SUCCESS);

  OwnedBitmap copy, moved;
  ASSERT_EQ(geoGetOverlayBitmap(image.get(), 2, copy.get(), kSize, OVERLAY_COPY), SUCCESS);
  ASSERT_EQ(geoGetOverlayBitmap(image.get(), 15, moved.get(), kSize, OVERLAY_MOVE), SUCCESS);
  EXPECT_EQ(storedGrid(*copy), kMarks);
  EXPECT_EQ(storedGrid(*moved), kMarks);
  EXPECT_FALSE(isAllocated(image->overlays->slots[15].bitmap));
  uint32_t count = 0;
  ASSERT_EQ(geoGetOverlayCount(image.get(), &count), SUCCESS);
  // Slot 15 still counts although its pixels have been moved out.
  EXPECT_EQ(count, 2u);
}

TEST(Overlays, BlackBecomesIndexZero) {
  for (const uint32_t mode : {OVERLAY_COPY, OVERLAY_SHARE, OVERLAY_MOVE}) {
    TestBitmap image = blankBitmap(8, 8, 8);
    TestBitmap given = bitmapShowing(kMarks, 1);
    // Index 0 is a dark colour and index 1 is black, the reverse of the order a slot keeps.
    // Storing must swap the palette and invert the pixels together, or the picture would change.
    given->palette[0] = rgbQuad(0, 0, 128);
    given->palette[1] = grayQuad(0);
    ASSERT_EQ(geoSetOverlayBitmap(image.get(), 0, given.get(), mode), SUCCESS);
    const BitmapDesc& stored = *image->overlays->slots[0].bitmap;
    EXPECT_EQ(storedGrid(stored), Grid({3, 2, {0, 1, 1, 0, 0, 1}}));
    EXPECT_EQ(colorValueOf(stored.palette[0]), 0u);
    if (mode == OVERLAY_SHARE) {
      // The slot still uses these pixels, so `given` has to give them up instead of freeing them.
      EXPECT_EQ(given.release().data, stored.data);
    }
  }
}

TEST(Overlays, AttributesComeBackAndThoseBeforeARefusedOneStay) {
  TestBitmap image = blankBitmap(8, 8, 12);
  OverlayAttributes given{.originX = -3, .originY = 4, .color = 0x123456, .flags = OVL_SHOWN | OVL_REGION_READY};
  given.bitPosition = 11;
  std::memset(&given.details, 'x', sizeof given.details);
  ASSERT_EQ(geoSetOverlayAttributes(image.get(), 1, &given, kAllFields), SUCCESS);
  // The size starts at 0 and the whole struct is compared below, so the getter has to fill it in.
  OverlayAttributes got{.structSize = 0};
  ASSERT_EQ(geoGetOverlayAttributes(image.get(), 1, &got, sizeof got, kAllFields), SUCCESS);
  // Flags do not come back just as given: OVL_REGION_READY is dropped, and OVL_BIT_POSITION
  // appears because a bit position was set.
  given.flags = OVL_SHOWN | OVL_BIT_POSITION;
  EXPECT_EQ(std::memcmp(&got, &given, sizeof got), 0);
  EXPECT_EQ(image->overlays->slots[1].palette != nullptr, kIsWindows);

  // Color and bit position are each one past their limit: colors end at 0xFFFFFF, and the top bit
  // of a 12-bit image is 11.
  given = {.originX = 9, .color = 0x1000000, .bitPosition = 12};
  EXPECT_EQ(geoSetOverlayAttributes(image.get(), 1, &given, OVA_ORIGIN | OVA_COLOR), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoSetOverlayAttributes(image.get(), 1, &given, OVA_BIT_POSITION), ERR_INVALID_PARAMETER);
  ASSERT_EQ(geoGetOverlayAttributes(image.get(), 1, &got, sizeof got, kAllFields), SUCCESS);
  // The origin was stored before the color was refused, so it has changed while the color has not.
  EXPECT_EQ(std::tuple(+got.originX, +got.color, +got.bitPosition), std::tuple(9, 0x123456u, 11));
}

TEST(Overlays, ARefusedCallKeepsTheSlot) {
  TestBitmap image = blankBitmap(8, 8, 8);
  TestBitmap marks = bitmapShowing(kMarks, 1);
  const OverlaySlot& slot = addOverlay(*image, 0, *marks, 0, 0);
  BitmapDesc out;
  EXPECT_EQ(geoSetOverlayBitmap(nullptr, 0, marks.get(), OVERLAY_COPY), ERR_NULL_BITMAP);
  EXPECT_EQ(geoSetOverlayBitmap(image.get(), 16, marks.get(), OVERLAY_COPY), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoSetOverlayBitmap(image.get(), 0, marks.get(), 2), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoSetOverlayBitmap(image.get(), 0, image.get(), OVERLAY_COPY), ERR_INVALID_PARAMETER);
  EXPECT_EQ(geoGetOverlayBitmap(image.get(), 1, &out, kSize, OVERLAY_SHARE), ERR_NO_OVERLAY);
  // The struct size has to be checked before anything is moved, or the slot would already be empty
  // when the call fails.
  EXPECT_EQ(geoGetOverlayBitmap(image.get(), 0, &out, kSize + 1, OVERLAY_MOVE), ERR_STRUCT_SIZE);
  EXPECT_EQ(storedGrid(*slot.bitmap), kMarks);
}

TEST(Overlays, OnlyThoseThatFollowMoveAndOneWithoutPixelsMovesItsPlace) {
  TestBitmap image = blankBitmap(100, 50, 8);
  // Given OVL_SHOWN and nothing else, this overlay stays put. The next one takes addOverlay's
  // default flags and follows.
  const OverlaySlot& fixed = addOverlay(*image, 0, *bitmapShowing(kMarks, 1), 10, 5, OVL_SHOWN);
  const OverlaySlot& empty = addOverlay(*image, 3, *bitmapShowing(kMarks, 1), 10, 5);
  const uint8_t* fixedPixels = fixed.bitmap->data;
  ASSERT_EQ(geoSetOverlayBitmap(image.get(), 3, nullptr, OVERLAY_COPY), SUCCESS);
  // Without pixels the place reaches from the origin to the far corner: 100 - 10 by 50 - 5.
  EXPECT_EQ(placeOf(empty), std::tuple(10, 5, 90, 45));
  ASSERT_EQ(geoMirrorBitmap(image.get()), SUCCESS);
  ASSERT_EQ(geoTurnBitmap90(image.get(), FALSE, 0, 100), SUCCESS);
  ASSERT_EQ(geoMoveOverlays(image->overlays, 1, 2), SUCCESS);
  // Mirroring moves the place from x 10 to x 0. The turn takes (x, y) to (y, 100 - x), so x 0 to
  // 90 and y 5 to 50 become x 5 to 50 and y 10 to 100. The last move adds (1, 2).
  EXPECT_EQ(placeOf(empty), std::tuple(6, 12, 45, 90));
  EXPECT_EQ(placeOf(fixed), std::tuple(10, 5, 3, 2));
  EXPECT_EQ(fixed.bitmap->data, fixedPixels);

  OwnedBitmap copy;
  ASSERT_EQ(geoDuplicateBitmap(copy.get(), image.get(), kSize), SUCCESS);
  EXPECT_EQ(placeOf(copy->overlays->slots[3]), placeOf(empty));
}

TEST(Overlays, ResizeByTheSizesAsShownAndNeverVanish) {
  TestBitmap source = blankBitmap(10, 20, 8);
  TestBitmap target = blankBitmap(2, 40, 8);
  // Both bitmaps show with their sides swapped, 20 by 10 and 40 by 2, so x doubles and y shrinks
  // to a fifth.
  source->viewPerspective = target->viewPerspective = PERSP_RIGHT_TOP;
  const OverlaySlot& slot = addOverlay(*source, 0, *bitmapShowing(kMarks, 1, PERSP_LEFT_TOP), 4, 5);
  ASSERT_EQ(geoResizeOverlays(source->overlays, source.get(), target.get(), 0), SUCCESS);
  // The origin (4, 5) goes to (8, 1). The marks, shown as 3 by 2, would become 6 by 0.4, and the
  // height is held at 1. The overlay's own perspective stores that as 1 wide and 6 high.
  EXPECT_EQ(placeOf(slot), std::tuple(8, 1, 1, 6));
  EXPECT_EQ(shownPixels(*slot.bitmap), Grid({6, 1, {1, 1, 0, 0, 0, 0}}));
}

}  // namespace
}  // namespace vexo::test
