/*
 * Checks that a bitmap works directly in memory its caller supplies, and that it refuses or
 * reports memory that is too small, of the wrong kind or absent.
 */
#include "kernel/storage/user_memory.h"

#include <gtest/gtest.h>

#include "kernel/bitmap/allocation.h"
#include "kernel/pixels/rows.h"
#include "support/bitmaps.h"

namespace vexo::test {
namespace {

TEST(UserMemory, ACallersBufferIsUsedInPlace) {
  uint8_t buffer[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  OwnedBitmap bitmap;
  ASSERT_EQ(imgCreateBitmap(bitmap.get(), sizeof(BitmapDesc), MEM_USER, 1, 2, 24, PIXORDER_RGB, nullptr, PERSP_TOP_LEFT,
                            buffer, sizeof buffer),
            SUCCESS);
  // Three bytes of pixel pad to a row of 4, so row 1 starts at buffer + 4 and all 8 bytes are
  // needed.
  EXPECT_EQ(RowReader(*bitmap).read(1), buffer + 4);
  EXPECT_EQ(imgSetBitmapDataPointer(bitmap.get(), buffer, sizeof buffer - 1), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgSetBitmapDataPointer(blankBitmap(1, 2, 24).get(), buffer, sizeof buffer), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgSetBitmapDataPointer(bitmap.get(), nullptr, 0), SUCCESS);
  EXPECT_EQ(imgGetBitmapRow(bitmap.get(), buffer, 0, 4), ERR_NOT_ALLOCATED);
  RowReader reader(*bitmap);
  EXPECT_EQ(reader.read(0), nullptr);
  EXPECT_EQ(reader.error(), ERR_NOT_ALLOCATED);
}

}  // namespace
}  // namespace vexo::test
