#include "kernel/bitmap/allocation.h"
#include "kernel/storage/lock.h"
#include "kernel/storage/user_memory.h"

#include <gmock/gmock.h>

#include "kernel/base/progress.h"
#include "kernel/descriptor/dimensions.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/pixel.h"
#include "kernel/pixels/rows.h"
#include "support/bitmaps.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;
constexpr uint32_t kSize = sizeof(BitmapDesc);

TEST(Descriptor, TakesItsGeometryAndTheThreadsDefaults) {
  BitmapDesc bitmap;
  imgSetDefaultXResolution(300);
  imgSetDefaultYResolution(0);
  ASSERT_EQ(imgInitBitmapDesc(&bitmap, kSize, 33, 3, 1), SUCCESS);
  imgSetDefaultXResolution(150);
  imgSetDefaultYResolution(150);
  EXPECT_EQ(std::tie(bitmap.bytesPerLine, bitmap.dataSize, bitmap.colors), std::tuple(8u, 24u, 2u));
  EXPECT_EQ(std::tie(bitmap.xResolution, bitmap.yResolution, bitmap.paintGamma), std::tuple(300, 150, 100));
  EXPECT_EQ(std::tie(bitmap.viewPerspective, bitmap.ditherMethod), std::tuple(4u, 7u));
  ASSERT_EQ(imgInitBitmapDesc(&bitmap, kSize, 5, 1, 12), SUCCESS);
  EXPECT_EQ(std::tie(bitmap.colorOrder, bitmap.colors, bitmap.highBit), std::tuple(2u, 0u, 11));
}

TEST(Descriptor, RefusesWhatItCannotDescribe) {
  BitmapDesc bitmap{.width = 7};
  EXPECT_EQ(imgInitBitmapDesc(&bitmap, kSize - 4, 1, 1, 8), ERR_STRUCT_SIZE);
  EXPECT_EQ(imgInitBitmapDesc(&bitmap, kSize, -1, 1, 8), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgInitBitmapDesc(&bitmap, kSize, 65536, 65536, 8), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgInitBitmapDesc(&bitmap, kSize, 1 << 29, 1, 64), ERR_INVALID_PARAMETER);
  EXPECT_EQ(bitmap.width, 7);
  EXPECT_EQ(imgInitBitmapDesc(&bitmap, kSize, 1, 1, 9), ERR_INVALID_BITS);
  EXPECT_EQ(imgInitBitmapDesc(&bitmap, kSize, 0, 0, 0), SUCCESS);
  EXPECT_EQ(imgAllocateBitmap(&bitmap, MEM_CONVENTIONAL), ERR_ZERO_SIZE);
  EXPECT_EQ(imgCreateBitmap(&bitmap, kSize, MEM_CONVENTIONAL, 1, 1, 32, PIXORDER_WIDE_RGB, nullptr, 1, nullptr, 0),
            ERR_INVALID_BITS);
}

TEST(Allocation, CreatesFreesTwiceAndAllocatesAgain) {
  OwnedBitmap bitmap;
  ASSERT_EQ(imgCreateBitmap(bitmap.get(), kSize, MEM_CONVENTIONAL, 3, 2, 0, PIXORDER_BGR, nullptr, 6, nullptr, 0),
            SUCCESS);
  EXPECT_EQ(imgGetGrayKind(bitmap.get()), GRAY_RISING);
  EXPECT_EQ(std::tie(bitmap->bitsPerPixel, bitmap->colorOrder, bitmap->viewPerspective), std::tuple(8, 0u, 6u));
  EXPECT_EQ(bitmap->paintLut[200], 200);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bitmap->data) % 32, 0u);
  imgFreeBitmap(bitmap.get());
  imgFreeBitmap(bitmap.get());
  uint8_t row[4];
  EXPECT_EQ(imgGetBitmapRow(bitmap.get(), row, 0, 4), ERR_NO_MEMORY);
  EXPECT_EQ(imgAllocateBitmap(bitmap.get(), MEM_DISK), SUCCESS);
}

TEST(Allocation, ACallersBufferIsUsedInPlace) {
  uint8_t buffer[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  OwnedBitmap bitmap;
  ASSERT_EQ(imgCreateBitmap(bitmap.get(), kSize, MEM_USER, 1, 2, 24, PIXORDER_RGB, nullptr, 1, buffer, 8), SUCCESS);
  EXPECT_EQ(RowReader(*bitmap).read(1), buffer + 4);
  EXPECT_EQ(imgSetBitmapDataPointer(bitmap.get(), buffer, 7), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgSetBitmapDataPointer(blankBitmap(1, 2, 24).get(), buffer, 8), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgSetBitmapDataPointer(bitmap.get(), nullptr, 0), SUCCESS);
  EXPECT_EQ(imgGetBitmapRow(bitmap.get(), buffer, 0, 4), ERR_NOT_ALLOCATED);
  RowReader reader(*bitmap);
  EXPECT_EQ(reader.read(0), nullptr);
  EXPECT_EQ(reader.error(), ERR_NOT_ALLOCATED);
}

TEST(Allocation, LocksOfAGlobalBlockNest) {
  auto bitmap = blankBitmap(4, 2, 8, Store::global);
  imgLockBitmap(bitmap.get());
  { const StorageLock inner(*bitmap); }
  EXPECT_NE(bitmap->data, nullptr);
  EXPECT_EQ(imgSetBitmapHeight(bitmap.get(), 3), ERR_INVALID_PARAMETER);
  imgUnlockBitmap(bitmap.get());
  EXPECT_EQ(bitmap->data, nullptr);
  imgLockBitmap(bitmap.get());
}

TEST(Allocation, BadArgumentsLeaveEveryKindAsItWas) {
  for (const Store store :
       {Store::mapped, Store::global, Store::user, Store::disk, Store::fileTiles, Store::runs, Store::bands}) {
    auto bitmap = noiseBitmap(30, 4, 1, store);
    const Bytes before = pixelsOf(*bitmap);
    Bytes bytes(32, 0xFF);
    const int32_t results[] = {
        imgSetBitmapHeight(bitmap.get(), 0),
        imgSetBitmapHeight(bitmap.get(), INT32_MAX),
        imgAllocateBitmap(bitmap.get(), 3),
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
    const auto create = [kind] {
      BitmapDesc bitmap;
      const int32_t code = imgCreateBitmap(&bitmap, kSize, kind, 9, 9, 1, 0, nullptr, 1, nullptr, 0);
      if (code == SUCCESS) imgFreeBitmap(&bitmap);
      return std::pair(code, bitmap);
    };
    const int failures = failEachInTurn(Fault::allocation, create, [](const auto& result) {
      EXPECT_THAT(result.first, testing::AnyOf(ERR_NO_MEMORY, SUCCESS));  // another kind may stand in
      EXPECT_FALSE(isAllocated(&result.second) || result.second.paintLut || result.second.palette);
    });
    EXPECT_GE(failures, 2);
  }
}

TEST(Dimensions, SizesAndRectangles) {
  EXPECT_EQ(imgBytesForPixels(12, 3), 4u);
  EXPECT_EQ(imgBytesForPixels(9, 3), 3u);
  EXPECT_EQ(imgCalcImageSize(65536, 65537, 8), 0u);
  BITMAPINFOHEADER header;
  EXPECT_EQ(imgFillBitmapInfoHeader(&header, 3, 2, 16), 24u);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_THAT(
      (std::array{mulDiv(1, 1, 2), mulDiv(-1, 1, 2), mulDiv(1, 1, 3), mulDiv(5, 1, 0), mulDiv(1 << 30, 8, -16)}),
      ElementsAre(1, -1, 0, -1, -(1 << 29)));
  RECT a{0, 0, 5, 5};
  const RECT b{3, -1, 9, 2};
  EXPECT_TRUE(imgIntersectRect(&a, &a, &b));
  EXPECT_THAT(a, testing::FieldsAre(3, 0, 5, 2));
  const RECT touching{5, 0, 6, 2};
  EXPECT_FALSE(imgIntersectRect(&a, &a, &touching));
}

TEST(Progress, ReportsEachNewPercentageOnce) {
  const auto reports = [](uint32_t steps, uint32_t first, uint32_t last, uint32_t stopAt = StatusLog::kNever) {
    const StatusLog log(stopAt);
    EXPECT_EQ(Progress(steps, first, last).run([](uint32_t) { return SUCCESS; }),
              stopAt == StatusLog::kNever ? SUCCESS : StatusLog::kStopped);
    const StatusPause pause;
    EXPECT_EQ(Progress(1).start(), SUCCESS);
    return log.percents();
  };
  EXPECT_THAT(reports(3, 0, 100), ElementsAre(0, 33, 66, 100));
  EXPECT_THAT(reports(200, 40, 43), ElementsAre(40, 41, 42, 43));
  EXPECT_THAT(reports(0, 0, 100), ElementsAre(0));
  EXPECT_THAT(reports(4, 0, 100, 30), ElementsAre(0, 25, 50));
}

}  // namespace
}  // namespace vexo::test
