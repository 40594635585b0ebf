/*
 * Follows bitmaps through creation, freeing and renewed allocation, and checks that refused calls
 * and failed allocations change nothing. The descriptor and its pixels have separate lives:
 * freeing drops the pixels but keeps the description, from which they can be allocated again.
 * Several storage kinds run through the same checks, because each has its own way to reach a row.
 */
#include "kernel/bitmap/allocation.h"

#include <gmock/gmock.h>

#include "kernel/palette/palette.h"
#include "kernel/pixels/pixel.h"
#include "kernel/pixels/rows.h"
#include "support/bitmaps.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

constexpr uint32_t kSize = sizeof(BitmapDesc);
constexpr int32_t kGrayPaletteDepth = 0;  // 8 bits with a gray palette
constexpr uintptr_t kWidestLoad = 32;     // bytes, which flat pixels are aligned for

TEST(Allocation, CreatesFreesTwiceAndAllocatesAgain) {
  OwnedBitmap bitmap;
  // Depth 0 yields 8 bits, and the requested BGR order is replaced, as the checks below show.
  ASSERT_EQ(imgCreateBitmap(bitmap.get(), kSize, MEM_CONVENTIONAL, 3, 2, kGrayPaletteDepth, PIXORDER_BGR, nullptr,
                            PERSP_RIGHT_TOP, nullptr, 0),
            SUCCESS);
  EXPECT_EQ(imgGetGrayKind(bitmap.get()), GRAY_RISING);
  EXPECT_EQ(std::tie(bitmap->bitsPerPixel, bitmap->colorOrder, bitmap->viewPerspective),
            std::tuple(8, PIXORDER_RGB, PERSP_RIGHT_TOP))
      << "a paletted bitmap keeps the usual order";
  // The table maps 200 to itself, so it starts out changing nothing.
  EXPECT_EQ(bitmap->paintLut[200], 200);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bitmap->data) % kWidestLoad, 0u);
  imgFreeBitmap(bitmap.get());
  // A second free must find nothing left to release.
  imgFreeBitmap(bitmap.get());
  uint8_t row[4];
  // The descriptor is still valid after the free, so access is answered with an error code.
  EXPECT_EQ(imgGetBitmapRow(bitmap.get(), row, 0, 4), ERR_NO_MEMORY);
  EXPECT_EQ(imgAllocateBitmap(bitmap.get(), MEM_DISK), SUCCESS);
}

TEST(Allocation, RefusesAnEmptyBitmapAndWideRgbAtOtherDepths) {
  BitmapDesc bitmap;
  ASSERT_EQ(imgInitBitmapDesc(&bitmap, kSize, 0, 0, 0), SUCCESS);
  EXPECT_EQ(imgAllocateBitmap(&bitmap, MEM_CONVENTIONAL), ERR_ZERO_SIZE);
  // Wide RGB does not go with 32 bits. The refusal must come without pixels, as nothing here would
  // free them.
  EXPECT_EQ(imgCreateBitmap(&bitmap, kSize, MEM_CONVENTIONAL, 1, 1, 32, PIXORDER_WIDE_RGB, nullptr, PERSP_TOP_LEFT,
                            nullptr, 0),
            ERR_INVALID_BITS);
  EXPECT_FALSE(isAllocated(&bitmap));
}

TEST(Allocation, BadArgumentsLeaveEveryKindAsItWas) {
  for (const Store store :
       {Store::mapped, Store::global, Store::user, Store::disk, Store::fileTiles, Store::runs, Store::bands}) {
    // 30 pixels of 1 bit take 4 bytes a row, padding included. The valid rows are 0 to 3, and rows
    // 1 to 3 hold 12 bytes, so a transfer of 13 from row 1 is one too long.
    auto bitmap = noiseBitmap(30, 4, 1, store);
    const Bytes before = pixelsOf(*bitmap);
    Bytes bytes(32, 0xFF);
    // All calls run before anything is checked, so the comparison at the end covers their combined
    // effect on the pixels.
    const int32_t results[] = {
        imgSetBitmapHeight(bitmap.get(), 0),
        imgSetBitmapHeight(bitmap.get(), INT32_MAX),
        imgAllocateBitmap(bitmap.get(), MEM_CONVENTIONAL | MEM_USER),
        imgPutBitmapRow(bitmap.get(), bytes.data(), 4, 1),
        imgPutBitmapRow(bitmap.get(), bytes.data(), UINT32_MAX, 4),
        imgPutBitmapRow(bitmap.get(), bytes.data(), 1, 13),
        imgPutBitmapRow(bitmap.get(), nullptr, 0, 1),
        imgPutBitmapRowPart(bitmap.get(), bytes.data(), 0, 30, 1),
        imgGetBitmapRowPart(bitmap.get(), bytes.data(), 3, 8, 4),
        imgGetBitmapRowPart(bitmap.get(), bytes.data(), 3, 8, UINT32_MAX),
        imgPutBitmapColumn(bitmap.get(), bytes.data(), 0, 5, FALSE),
        imgSetPixelData(bitmap.get(), bytes.data(), 0, -1, 8),
        imgGetPixelData(bitmap.get(), bytes.data(), 4, 0, 8),
        RowWriter(*bitmap).write(4, bytes.data()),
    };
    EXPECT_THAT(results, testing::Each(ERR_INVALID_PARAMETER));
    EXPECT_EQ(pixelsOf(*bitmap), before);
  }
}

TEST(Allocation, ShortMemoryLeavesNothingBehind) {
  for (const uint32_t kind : {MEM_CONVENTIONAL, MEM_COMPRESSED, MEM_SUPER_COMPRESSED}) {
    // Returns the code with a copy of the descriptor, so that its pointers can be examined after a
    // failure. A success is freed first and must look just as empty.
    const auto create = [kind] {
      BitmapDesc bitmap;
      const int32_t code =
          imgCreateBitmap(&bitmap, kSize, kind, 9, 9, 1, PIXORDER_RGB, nullptr, PERSP_TOP_LEFT, nullptr, 0);
      if (code == SUCCESS) imgFreeBitmap(&bitmap);
      return std::pair(code, bitmap);
    };
    const int failures = failEachInTurn(Fault::allocation, create, [](const auto& result) {
      EXPECT_THAT(result.first, testing::AnyOf(ERR_NO_MEMORY, SUCCESS));  // another kind may stand in
      EXPECT_FALSE(isAllocated(&result.second) || result.second.paintLut || result.second.palette);
    });
    // At least two allocations must have failed for each kind, so that a failure after the first
    // one, with something to undo, is covered too.
    EXPECT_GE(failures, 2);
  }
}

}  // namespace
}  // namespace vexo::test
