#include <gtest/gtest.h>

#include "interchange/fixtures.h"
#include "kernel/bitmap/storage_kind.h"
#include "support/pictures.h"

namespace vexo::test {
namespace {

// This program exports the real codec, where those of the lower folders export a stand-in.
TEST(CmpBands, KeepAPictureOfSeveralBandsInLessMemory) {
  const Picture picture = photoPicture(333, 301, 3);
  TestBitmap bitmap = blankBitmap(picture.width, picture.height, 24, Store::bands);
  setPixels(*bitmap, toDibRows(picture, RowOrder::topDown));
  const double fidelity = psnr(pictureOf(*bitmap), picture);
  EXPECT_GT(fidelity, 30);
  EXPECT_LT(fidelity, 100) << "no band went through the codec";
  ASSERT_EQ(imgUpdateDataSize(bitmap.get()), SUCCESS);
  EXPECT_LT(bitmap->dataSize, picture.samples.size() * 3 / 4);
}

}  // namespace
}  // namespace vexo::test
