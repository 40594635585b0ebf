/*
 * Allocates banded bitmaps with no codec supplied, expecting an error that depends on the depth
 * and a descriptor that stays unallocated.
 */
#include <gtest/gtest.h>

#include "kernel/bitmap/allocation.h"

namespace vexo {
namespace {

TEST(Bands, NeedTheHostsCodec) {
  for (const int32_t bits : {1, 24}) {
    BitmapDesc bitmap;
    imgInitBitmapDesc(&bitmap, sizeof bitmap, 8, 8, bits);
    EXPECT_EQ(imgAllocateBitmap(&bitmap, MEM_SUPER_COMPRESSED),
              bits == 1 ? ERR_FAX_CODEC_MISSING : ERR_CMP_CODEC_MISSING);
    EXPECT_FALSE(isAllocated(&bitmap));
  }
}

}  // namespace
}  // namespace vexo
