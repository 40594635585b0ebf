#include "geometry/transform/buffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "support/scene.h"

namespace vexo::test {
namespace {

// The buffers are exact, so the sanitizers see any byte too many; equal bytes show that the padding is cleared.
TEST(Buffers, TurnAtEveryDepth) {
  for (const int bits : kAllDepths) {
    for (const int width : {1, 4, 9}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << width << " wide");
      const TestBitmap source = noiseBitmap(width, 12 - width + 1, bits);
      const Bytes rows = pixelsOf(*source);
      for (const int quarters : {1, 2, 3}) {
        const Bytes expected = pixelsOf(*bitmapShowing(turned(storedGrid(*source), quarters), bits));
        Bytes out(expected.size(), 0xAA);
        ASSERT_EQ(quarters == 2
                      ? geoRotateBuffer180(rows.data(), out.data(), width, source->height, bits)
                      : geoPutRowsAsColumns(rows.data(), out.data(), quarters == 1, width, source->height, bits),
                  SUCCESS);
        EXPECT_EQ(out, expected);
      }
    }
  }
}

// Exact rows again, with every kernel. Wide rows of three bytes a pixel move in runs from both ends at once.
TEST(Buffers, MirrorRowsOfEveryDepthAndWidth) {
  std::vector<int> widths(17);
  std::iota(widths.begin(), widths.end(), 1);
  widths.insert(widths.end(), {20, 21, 22, 30, 31, 32, 40, 41, 63, 64, 65, 101});
  for (const int bits : kAllDepths) {
    for (const int width : widths) {
      const TestBitmap source = noiseBitmap(width, 1, bits, Store::mapped, width);
      const Bytes expected = pixelsOf(*bitmapShowing(mirrored(storedGrid(*source)), bits));
      for (const platform::SimdLevel simd : platform::supportedSimdLevels()) {
        Bytes row = pixelsOf(*source);
        row.resize((size_t{1} * width * bits + 7) / 8);
        geometry::mirrorRow(row.data(), width, bits, simd);
        EXPECT_TRUE(std::equal(row.begin(), row.end(), expected.begin()))
            << bits << " bits, " << width << " wide, level " << static_cast<int>(simd);
      }
    }
  }
}

}  // namespace
}  // namespace vexo::test
