/*
 * Paints 1-bit pictures scaled under two display modes: DISP_MONO_A turns a reduced block into its
 * share of white, and DISP_MONO_B decides between black and white. Small cases go through painted,
 * which returns the device's levels row by row, and are compared with numbers worked out by hand.
 * Larger ones are held against paintModel in each perspective, and the last test checks that a
 * mono paint leaves a later indexed paint on the same device unharmed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "display/fixtures.h"
#include "display/paint_lut.h"

namespace vexo::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using Levels = std::vector<int>;

// Paints rows of 0 for black and 1 for white, and expects the same from the picture stored with white as index 0.
Levels painted(uint32_t flags, int width, std::vector<uint64_t> values, int toWidth, int toHeight) {
  const ScopedDisplayMode mode(kAllModes, flags);
  Levels levels[2];
  TestBitmap bitmap = blankBitmap(width, static_cast<int>(values.size()) / width, 1);
  for (Levels& out : levels) {
    setValues(*bitmap, values);
    MemoryDevice device(toWidth, toHeight);
    EXPECT_EQ(paint(device, *bitmap, wholeInto(*bitmap, {0, 0, toWidth, toHeight})), SUCCESS);
    for (const uint32_t pixel : device.canvas.pixels) out.push_back(static_cast<int>(pixel & 255));
    // Swapping the palette and flipping the values gives the same picture in the opposite
    // encoding, so the second round must yield equal levels.
    std::swap(bitmap->palette[0], bitmap->palette[1]);
    for (uint64_t& value : values) value ^= 1;
  }
  EXPECT_EQ(levels[0], levels[1]);
  return levels[0];
}

// Fills the first ink pixels with black, row by row from the top left, and leaves the rest white.
std::vector<uint64_t> box(int side, int ink) {
  std::vector<uint64_t> values(side * side, 1);
  std::fill_n(values.begin(), ink, 0);
  return values;
}

TEST(MonoPainters, ScaleToTheShareOfWhite) {
  // Six of nine pixels are white, and 255 * 6 / 9 is 170. One white in sixteen gives 15.9, shown
  // as 16.
  EXPECT_THAT(painted(DISP_MONO_A, 3, box(3, 3), 1, 1), ElementsAre(170));
  EXPECT_THAT(painted(DISP_MONO_A, 4, box(4, 15), 1, 1), ElementsAre(16));
  EXPECT_THAT(painted(DISP_MONO_A, 4, box(4, 16), 1, 1), ElementsAre(0));
  // Each source pixel covers three device pixels, so the level climbs by 85 a step and then stays
  // at 255, as no neighbour follows. Vertically the ramp runs from the bottom up.
  EXPECT_THAT(painted(DISP_MONO_A, 2, {0, 1}, 6, 1), ElementsAre(0, 85, 170, 255, 255, 255));
  EXPECT_THAT(painted(DISP_MONO_A, 1, {1, 0}, 1, 6), ElementsAre(255, 255, 255, 170, 85, 0));
  // The height is halved first in effect, giving columns of 127 and 255; widening then puts 191
  // between them.
  EXPECT_THAT(painted(DISP_MONO_A, 2, {0, 1, 1, 1}, 4, 1), ElementsAre(127, 191, 255, 255));

  std::vector<uint64_t> stripes(1200);
  // Each device pixel covers 600 source pixels, 450 of them white, a count too large for a byte:
  // 255 * 450 / 600 is 191.
  for (size_t x = 0; x < stripes.size(); ++x) stripes[x] = x % 4 != 0;
  EXPECT_THAT(painted(DISP_MONO_A, 1200, stripes, 2, 1), ElementsAre(191, 191));
}

TEST(MonoPainters, KeepAsMuchInkAsAThinLineHas) {
  // The threshold is the least ink that turns a block black: at side 3, two black pixels of nine
  // suffice and one does not.
  for (const auto& [side, threshold] : {std::pair{2, 1}, {3, 2}, {4, 3}, {5, 5}}) {
    EXPECT_THAT(painted(DISP_MONO_B, side, box(side, threshold), 1, 1), ElementsAre(0)) << side;
    EXPECT_THAT(painted(DISP_MONO_B, side, box(side, threshold - 1), 1, 1), ElementsAre(255)) << side;
  }
  EXPECT_THAT(painted(DISP_MONO_B, 3, {0, 1, 0}, 7, 1), ElementsAre(0, 0, 0, 255, 255, 0, 0));
}

// Each stored pixel is a block of the source, so every painter must show what nearest sampling does.
TEST(MonoPainters, PlaceTheirPixelsInEveryPerspective) {
  TestBitmap bitmap = blankBitmap(42, 18, 1, Store::runs);
  const auto blocks = valuesOf(*noiseBitmap(14, 6, 1));
  std::vector<uint64_t> values(42 * 18);
  // Row 3, column 4 is i = 130: 130 / 42 / 3 is 1 and 130 % 42 / 3 is 1, so it takes block 1 * 14
  // + 1 = 15.
  for (size_t i = 0; i < values.size(); ++i) values[i] = blocks[i / 42 / 3 * 14 + i % 42 / 3];
  setValues(*bitmap, values);
  for (const uint32_t flags : {DISP_MONO_A, DISP_MONO_B}) {
    const ScopedDisplayMode mode(kAllModes, flags);
    for (const uint32_t perspective : kAllPerspectives) {
      bitmap->viewPerspective = perspective;
      for (const POINT size : {POINT{42, 18}, {14, 6}, {42, 6}, {14, 18}}) {
        // The source offsets are multiples of 3, so reduced pixels line up with whole blocks and
        // mix no black with white.
        const PaintRects rects{
            {3, -3, 45, 15}, {6, 0, 42, 12}, placeFor(*bitmap, 1, 2, size.x, size.y), {2, 3, 40, 40}};
        MemoryDevice device(44, 44);
        Canvas expected(44, 44);
        paintModel(expected, *bitmap, rects);
        ASSERT_EQ(paint(device, *bitmap, rects), SUCCESS);
        ASSERT_EQ(difference(device.canvas, expected), "") << flags << " " << bitmap->viewPerspective << " " << size.x;
      }
    }
  }
}

TEST(MonoPainters, LeaveLaterPaintsTheirIndexTable) {
  const ScopedDisplayMode mode(kAllModes, DISP_MONO_B | DISP_PALETTE_INDICES | DISP_FIXED_PALETTE);
  TestBitmap mono = blankBitmap(2, 2, 1);
  dspSetPaintIntensity(mono.get(), 200);
  MemoryDevice device(1, 1);
  ASSERT_EQ(paint(device, *mono, wholeInto(*mono, {0, 0, 1, 1})), SUCCESS);
  // Intensity 200 of 1000 lifts black by about 51. The paint delivers this colour although indices
  // are asked for, and the next paint must still deliver index 3 itself.
  EXPECT_THAT(device.canvas.pixels, Each(gray(51)));

  TestBitmap indexed = blankBitmap(1, 1, 8);
  setValues(*indexed, {3});
  ASSERT_EQ(paint(device, *indexed, wholeInto(*indexed, {0, 0, 1, 1})), SUCCESS);
  EXPECT_THAT(device.canvas.pixels, Each(3u));
}

}  // namespace
}  // namespace vexo::test
