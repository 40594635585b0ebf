// A program that links the toolkit as it is installed, one static library, and calls nothing to set it up. The kernel
// honours regions in it as it does in the module.
#include <gtest/gtest.h>

#include "geometry/combine/combine.h"
#include "geometry/region/bitmap_region.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "kernel/pixels/pixel.h"
#include "kernel/pixels/used_colors.h"

namespace vexo {
namespace {

constexpr int32_t kSide = 8;
// The right and bottom sides are exclusive: the region covers columns 2 to 5 and rows 1 to 4.
constexpr RECT kRegion{2, 1, 6, 5};
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF;

bool inRegion(int32_t row, int32_t column) {
  return column >= kRegion.left && column < kRegion.right && row >= kRegion.top && row < kRegion.bottom;
}

// Owns the pixels and the region behind its descriptor and frees them when it goes out of scope.
struct Picture {
  // Black but for a white pixel outside the region, which it gets afterwards when `withRegion`.
  explicit Picture(bool withRegion, uint32_t color = kBlack) {
    EXPECT_EQ(imgCreateBitmap(&desc, sizeof desc, MEM_CONVENTIONAL, kSide, kSide, 24, PIXORDER_BGR, nullptr,
                              PERSP_TOP_LEFT, nullptr, 0),
              SUCCESS);
    for (int32_t row = 0; row < kSide; ++row) {
      for (int32_t column = 0; column < kSide; ++column)
        EXPECT_EQ(imgSetPixelColor(&desc, row, column, color), SUCCESS);
    }
    if (!withRegion) return;
    // Has to come before the region is set, since a write to (0, 0) would be refused afterwards.
    EXPECT_EQ(imgSetPixelColor(&desc, 0, 0, kWhite), SUCCESS);
    EXPECT_EQ(rgnSetFromRect(&desc, nullptr, &kRegion, RGNMODE_SET), SUCCESS);
  }
  // A copied descriptor would point at the same pixels, and both destructors would free them.
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture() { imgFreeBitmap(&desc); }

  BitmapDesc desc;
};

TEST(InstalledToolkit, HonoursRegionsWithNothingCalledFirst) {
  Picture picture(true);
  // A write outside the region is refused with an error, while a read there still works.
  EXPECT_EQ(imgSetPixelColor(&picture.desc, 0, 1, kRed), ERR_ZERO_SIZE);
  EXPECT_EQ(imgGetPixelColor(&picture.desc, 0, 1), kBlack);
  EXPECT_EQ(imgSetPixelColor(&picture.desc, 2, 3, kRed), SUCCESS);

  uint32_t count = 0;
  EXPECT_EQ(imgGetUsedColors(&picture.desc, &count, nullptr), SUCCESS);
  EXPECT_EQ(count, 2u) << "black and red inside, and the white pixel outside does not count";

  BitmapDesc copy;
  ASSERT_EQ(geoDuplicateBitmap(&copy, &picture.desc, sizeof copy), SUCCESS);
  EXPECT_NE(copy.region, picture.desc.region);
  EXPECT_EQ(imgSetPixelColor(&copy, 0, 1, kRed), ERR_ZERO_SIZE) << "the copy has a region of its own";
  // Row 1, column 2 is the first pixel of the region, so its left and top sides are inclusive.
  EXPECT_EQ(imgSetPixelColor(&copy, 1, 2, kRed), SUCCESS);
  // The copy is a bare descriptor without a Picture around it, so it has to be freed by hand.
  imgFreeBitmap(&copy);

  Picture white(false, kWhite);
  // The source has no region and offers all its pixels. What limits the copy is the destination's
  // region alone.
  ASSERT_EQ(imgCombineBitmaps(&picture.desc, 0, 0, kSide, kSide, &white.desc, 0, 0, CMB_OR | CMB_DST_ZERO), SUCCESS);
  for (int32_t row = 0; row < kSide; ++row) {
    for (int32_t column = 0; column < kSide; ++column) {
      // The corner is white from the constructor, not from the combine. The red pixel set above
      // lies inside the region and is painted over.
      const uint32_t expected = inRegion(row, column) || (row == 0 && column == 0) ? kWhite : kBlack;
      EXPECT_EQ(imgGetPixelColor(&picture.desc, row, column), expected) << row << ", " << column;
    }
  }
}

}  // namespace
}  // namespace vexo
