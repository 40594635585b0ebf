/*
 * Converts bitmaps to device bitmaps and back, comparing the colours shown and checking at each
 * step who still owns what.
 */
#include "interchange/gdi/ddb.h"

#include <gtest/gtest.h>

#include <array>

#include "interchange/fixtures.h"
#include "interchange/gdi/handles.h"
#include "kernel/storage/user_memory.h"

namespace vexo::test {
namespace {

using interchange::WindowDc;

TEST(Ddb, KeepsTheColorsAsShownThereAndBack) {
  const WindowDc screen;
  for (int n = 0; n < 8; ++n) {
    const int bits = std::array{1, 4, 8, 24}[n % 4];
    TestBitmap bitmap = noiseBitmap(n == 7 ? 1 : 10, n == 7 ? 1 : 7, bits);
    bitmap->viewPerspective = 1 + n;
    if (n == 4) bitmap->palette[0] = {255, 0, 0, 0};
    // Taken now, because a successful conversion frees the source.
    const Grid colors = shownColors(*bitmap);
    HBITMAP ddb = imgConvertToDDBAndFree(n % 2 ? screen.get() : nullptr, bitmap.get());
    EXPECT_FALSE(isAllocated(bitmap.get()));
    BITMAP shape{};
    ASSERT_NE(GetObjectA(ddb, sizeof shape, &shape), 0);
    // Only n = 0 stays monochrome: n = 4 also has 1 bit, but its changed palette entry is neither
    // black nor white.
    EXPECT_EQ(shape.bmBitsPixel == 1, n == 0);

    OwnedBitmap back;
    // A refused call must leave the device bitmap alive, since the next line converts the same
    // handle.
    EXPECT_EQ(imgConvertFromDDBAndDelete(nullptr, back.get(), kDescSize, ddb, nullptr), ERR_INVALID_PARAMETER);
    ASSERT_EQ(imgConvertFromDDBAndDelete(screen.get(), back.get(), kDescSize, ddb, nullptr), SUCCESS);
    EXPECT_EQ(shownColors(*back), colors) << n;
    EXPECT_EQ(GetObjectA(ddb, sizeof shape, &shape), 0);
  }
}

TEST(Ddb, IsNotMadeOfRowsThatCannotBeRead) {
  TestBitmap bitmap = blankBitmap(4, 4, 24, Store::user);
  ASSERT_EQ(imgSetBitmapDataPointer(bitmap.get(), nullptr, 0), SUCCESS);
  EXPECT_EQ(imgConvertToDDBAndFree(nullptr, bitmap.get()), nullptr);
  // On failure the source is not freed and still belongs to the caller.
  EXPECT_TRUE(isAllocated(bitmap.get()));
}

}  // namespace
}  // namespace vexo::test
