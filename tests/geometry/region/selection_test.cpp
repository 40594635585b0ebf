#include "geometry/region/selection.h"

#include <gmock/gmock.h>

#include <deque>

#include "geometry/region/flood.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/pixel.h"
#include "support/bitmaps.h"
#include "support/faults.h"
#include "support/region_grids.h"

namespace vexo::test {
namespace {

constexpr uint32_t kRed = 0x0000FF;

TestBitmap rowOfColors(const std::vector<uint32_t>& colors) {
  TestBitmap bitmap = blankBitmap(static_cast<int>(colors.size()), 1, 24);
  for (int x = 0; x < bitmap->width; ++x) imgSetPixelColor(bitmap.get(), 0, x, colors[x]);
  return bitmap;
}

std::string marks(const BitmapDesc& bitmap) {
  std::string text;
  for (const uint64_t inside : gridOf(bitmap).values) text += inside ? '#' : '.';
  return text;
}

bool isBetween(uint32_t color, const std::function<int(int shift)>& low, const std::function<int(int shift)>& high) {
  for (const int shift : {0, 8, 16}) {
    const int channel = static_cast<uint8_t>(color >> shift);
    if (channel < low(shift) || channel > high(shift)) return false;
  }
  return true;
}

TEST(Selection, RgbRangesAgreeWithThePixelColorsAtEveryDepth) {
  for (const int bits : kAllDepths) {
    TestBitmap bitmap = noiseBitmap(23, 7, bits, bits % 8 == 0 ? Store::global : Store::disk);
    const Grid expected = makeGrid(23, 7, [&](int x, int y) {
      const uint32_t color = colorValueOf(quadOf(imgGetPixelColor(bitmap.get(), y, x)));
      return isBetween(
          color, [](int shift) { return shift == 0 ? 64 : 0; }, [](int shift) { return shift == 8 ? 191 : 255; });
    });
    ASSERT_EQ(rgnSetRgbRangeRegion(bitmap.get(), 0x000040, 0xFFBFFF, RGNMODE_SET), SUCCESS);
    EXPECT_EQ(gridOf(*bitmap), expected) << bits << " bits";
  }
}

TEST(Selection, OneColorIsAnIndexTheFirstEqualEntryOrAnRgbValue) {
  TestBitmap bitmap = blankBitmap(4, 1, 2);
  const RGBQUAD palette[] = {rgbQuad(0, 0, 0), rgbQuad(255, 0, 0), rgbQuad(0, 0, 255), rgbQuad(255, 0, 0)};
  imgSetBitmapPalette(bitmap.get(), 0, 4, palette);
  setValues(*bitmap, {0, 1, 2, 3});
  for (const auto& [color, expected] : {std::pair{kRed, ".#.."}, {COLOR_INDEX | 7, "...#"}, {0x123456, "...."}}) {
    ASSERT_EQ(rgnSetColorRegion(bitmap.get(), color, RGNMODE_SET), SUCCESS);
    EXPECT_EQ(marks(*bitmap), expected);
  }
  TestBitmap colors = rowOfColors({kRed, 0xFF0000, kRed});
  ASSERT_EQ(rgnSetColorRegion(colors.get(), COLOR_GRAY_LEVEL | kRed, RGNMODE_SET), SUCCESS);
  EXPECT_EQ(marks(*colors), "#.#");
  colors->flags |= BMF_SIGNED;
  EXPECT_EQ(rgnSetColorRegion(colors.get(), kRed, RGNMODE_SET), ERR_SIGNED_DATA);
  EXPECT_EQ(rgnSetFloodRegion(colors.get(), 0, 0, 0, 0, RGNMODE_SET), ERR_SIGNED_DATA);
  EXPECT_EQ(rgnSetColorRegion(nullptr, kRed, RGNMODE_SET), ERR_NULL_BITMAP);
}

TEST(Selection, HueRangesMayWrapAroundRed) {
  // Red, red towards magenta, green, dark red and pale red.
  TestBitmap bitmap = rowOfColors({kRed, 0x2000FF, 0x00FF00, 0x000040, 0xE0E0FF});
  ASSERT_EQ(rgnSetHsvRangeRegion(bitmap.get(), 0x808000 | 240, 0xFFFF00 | 16, RGNMODE_SET), SUCCESS);
  EXPECT_EQ(marks(*bitmap), "##...");
  ASSERT_EQ(rgnSetHsvRangeRegion(bitmap.get(), 16, 0xFFFF00 | 240, RGNMODE_SET), SUCCESS);
  EXPECT_EQ(marks(*bitmap), "..#..");
}

TEST(Selection, AMaskGivesItsWhitePixelsWhateverItsFormatAndRegion) {
  TestBitmap bitmap = blankBitmap(3, 1, 8);
  TestBitmap inverted = blankBitmap(3, 1, 1);
  const RGBQUAD whiteFirst[] = {grayQuad(255), grayQuad(0)};
  imgSetBitmapPalette(inverted.get(), 0, 2, whiteFirst);
  setValues(*inverted, {0, 1, 0});
  ASSERT_EQ(rgnSetFromMask(bitmap.get(), nullptr, inverted.get(), RGNMODE_SET), SUCCESS);
  EXPECT_EQ(marks(*bitmap), "#.#");

  TestBitmap colors = rowOfColors({0x101010, 0xF0F0F0, 0xFFFFFF});
  ASSERT_EQ(rgnSetColorRegion(colors.get(), 0x101010, RGNMODE_SET), SUCCESS);
  ASSERT_EQ(rgnSetFromMask(bitmap.get(), nullptr, colors.get(), RGNMODE_SET), SUCCESS);
  EXPECT_EQ(marks(*bitmap), ".##");
  EXPECT_EQ(marks(*colors), "#..");
}

Grid connectedTo(const Grid& open, POINT seed) {
  Grid reached = makeGrid(open.width, open.height, [](int, int) { return false; });
  for (std::deque<POINT> queue{seed}; !queue.empty(); queue.pop_front()) {
    const auto [x, y] = queue.front();
    if (!open.at(x, y) || reached.at(x, y)) continue;
    reached.values[y * open.width + x] = 1;
    queue.insert(queue.end(), {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}});
  }
  return reached;
}

TEST(Flood, CoversWhatABreadthFirstSearchReaches) {
  constexpr uint32_t kBelow = 0xC8B0D0;
  constexpr uint32_t kAbove = 0xA0E0B8;
  for (const int bits : kAllDepths) {
    for (const POINT seed : {POINT{0, 0}, POINT{15, 9}, POINT{30, 18}}) {
      TestBitmap bitmap = noiseBitmap(31, 19, bits, seed.x == 0 ? Store::fileTiles : Store::global, bits + seed.x);
      const uint32_t color = imgGetPixelColor(bitmap.get(), seed.y, seed.x);
      const bool gray = bitmap->colorOrder == PIXORDER_GRAY;
      const auto channel = [](uint32_t word, int shift) { return static_cast<int>(word >> shift & 0xFF); };
      const auto low = [&](int shift) { return channel(color, shift) - (gray ? 0xB0 : channel(kBelow, shift)); };
      const auto high = [&](int shift) { return channel(color, shift) + (gray ? 0xA0 : channel(kAbove, shift)); };
      const Grid open =
          makeGrid(31, 19, [&](int x, int y) { return isBetween(imgGetPixelColor(bitmap.get(), y, x), low, high); });
      ASSERT_EQ(rgnSetFloodRegion(bitmap.get(), seed.x, seed.y, kBelow, kAbove, RGNMODE_SET), SUCCESS);
      EXPECT_EQ(gridOf(*bitmap), connectedTo(open, seed)) << bits << " bits";
    }
  }
}

TEST(Flood, OnlyTheBordersOwnColorStopsIt) {
  TestBitmap bitmap = rowOfColors({kRed, 0x00FF00, 0x000000, kRed});
  ASSERT_EQ(rgnSetFloodBorderRegion(bitmap.get(), 0, 0, 0x000000, 0xFFFFFF, 0xFFFFFF, RGNMODE_SET), SUCCESS);
  EXPECT_EQ(marks(*bitmap), "##..");
  EXPECT_EQ(rgnSetFloodRegion(bitmap.get(), 4, 0, 0, 0, RGNMODE_SET), ERR_INVALID_PARAMETER);

  const auto flood = [&] { return rgnSetFloodRegion(bitmap.get(), 3, 0, 0, 0, RGNMODE_OR); };
  const auto unchanged = [&](int32_t code) {
    EXPECT_EQ(code, ERR_NO_MEMORY);
    EXPECT_EQ(marks(*bitmap), "##..");
  };
  EXPECT_GT(failEachInTurn(Fault::allocation, flood, unchanged), 0);
  EXPECT_EQ(marks(*bitmap), "##.#");
}

}  // namespace
}  // namespace vexo::test
