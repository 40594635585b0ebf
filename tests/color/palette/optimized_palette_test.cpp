/*
 * Checks how a palette is chosen for a bitmap or a list: taken over as it is when the colours fit,
 * otherwise cut from a histogram. The build overloads call the builders through buildWith, which
 * collects palette, count, reduced mark and inverse table in one Built. The histogram and the
 * inverse table work on keys of five bits for each channel, so colours that differ just in their
 * low three bits fall together. Many expected values follow from that.
 */
#include "color/palette/optimized_palette.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "color/fixtures.h"
#include "color/palette/histogram.h"
#include "kernel/palette/color_value.h"

namespace vexo::test {
namespace {

using testing::Contains;
using testing::ElementsAre;

struct Built {
  Colors colors;
  // Starts as neither 0 nor 1, the values the tests expect, so a builder that does not write it is
  // noticed.
  uint32_t reduced = 2;
  OwnedInverseTable table;
};

template <class Builder>
Built buildWith(uint32_t count, Builder builder) {
  // Gray 77 marks entries that the builder leaves unwritten. `count` is a copy that goes in as the
  // room and comes back as the number of entries.
  std::vector<RGBQUAD> palette(count, grayQuad(77));
  InverseColorTable* table = nullptr;
  Built built;
  EXPECT_EQ(builder(palette.data(), &count, &table, &built.reduced), SUCCESS);
  built.colors = colorsOf(palette.data(), count);
  // Ownership of the table passes to Built; it stays null when the palette is exact.
  built.table.reset(table);
  return built;
}

Built build(BitmapDesc* bitmap, uint32_t count, bool dominantOption = false) {
  return buildWith(count,
                   [&](auto... results) { return clrBuildHistogramPalette(bitmap, results..., dominantOption); });
}

Built build(const TestList& list, uint32_t count) {
  return buildWith(count, [&](auto... results) { return clrBuildListHistogramPalette(list.get(), results...); });
}

Colors sorted(Colors colors) {
  std::ranges::sort(colors);
  return colors;
}

uint32_t keyOf(uint64_t color) { return InverseColorTable::keyOf(rgbQuad(color >> 16, color >> 8, color)); }

// All 16 entries are kept, used by a pixel or not, and they are not sorted.
TEST(OptimizedPalette, APaletteThatFitsIsKeptInItsOrder) {
  TestBitmap bitmap = blankBitmap(3, 3, 4);
  const Built built = build(bitmap.get(), 256);
  EXPECT_EQ(built.colors, colorsOf(bitmap->palette, 16));
  EXPECT_EQ(built.reduced, 0u);
  EXPECT_FALSE(built.table);
}

TEST(OptimizedPalette, FewColorsComeExactlySortedAndWithoutProgress) {
  TestBitmap bitmap = bitmapOf(24, distinctColors(100));
  const StatusLog log(0);
  for (const uint32_t room : {100, 256}) {
    const Built built = build(bitmap.get(), room);
    EXPECT_EQ(built.colors, sorted(distinctColors(100)));
    EXPECT_EQ(built.reduced, 0u);
  }
  EXPECT_EQ(build(bitmap.get(), 99).reduced, 1u);
  EXPECT_THAT(log.percents(), testing::IsEmpty());
}

TEST(OptimizedPalette, EveryFormatGivesThePaletteOfItsColors) {
  for (const int bits : kAllDepths) {
    for (const uint32_t order : {PIXORDER_RGB, PIXORDER_GRAY, PIXORDER_WIDE_RGB}) {
      // Wide order is tried at 24 and 48 bits, gray at 12 and 16, and RGB at the depths other than
      // 12.
      if (order == PIXORDER_WIDE_RGB ? bits != 24 && bits != 48
          : order == PIXORDER_GRAY   ? bits != 12 && bits != 16
                                     : bits == 12)
        continue;
      TestBitmap bitmap = noiseBitmap(37, 9, bits);
      bitmap->colorOrder = order;
      // With high bit 6 a sample has at most seven bits, so the 128 LUT entries below cover it.
      if (order == PIXORDER_GRAY) bitmap->highBit = 6;
      if (bits == 12) setLut(*bitmap, distinctColors(128));
      TestBitmap shown = bitmapOf(24, shownColors(*bitmap));
      // Smaller than the palette of the depth, which forces a reduction: 1 entry for 1 bit, 8 for
      // 4 bits, 12 from 5 bits up.
      const uint32_t count = std::min(1 << std::min(bits - 1, 4), 12);
      EXPECT_EQ(build(bitmap.get(), count).colors, build(shown.get(), count).colors) << bits << " " << order;
    }
  }
}

TEST(OptimizedPalette, BoxesOfTwoKeysSplitAndEntriesWithoutABoxAreBlack) {
  // The first three reds share key 4 and 0xF0 has key 30. Stretched back to eight bits these are
  // 0x21 and 0xF7. Four colours do not fit three entries, yet they fill just two boxes, which
  // leaves entry 0 black.
  for (const Colors& pixels :
       {Colors{0x202020, 0x212020, 0x222020, 0xF02020}, Colors{0xF02020, 0x202020, 0x212020, 0x222020}}) {
    const Built built = build(bitmapOf(24, pixels).get(), 3);
    EXPECT_THAT(built.colors, ElementsAre(0, 0x212121, 0xF72121));
    ASSERT_TRUE(built.table);
    // A cell holds the entry's index plus one, as 0 means that no colour fell into it.
    EXPECT_EQ(built.table->cells[keyOf(0x202020)], 2u);
    EXPECT_EQ(built.table->cells[keyOf(0xF02020)], 3u);
    EXPECT_EQ(std::ranges::count(built.table->cells, 0u), InverseColorTable::kCells - 2);
  }
}

TEST(OptimizedPalette, ADominantColorGetsAnEntryOfItsOwn) {
  Colors pixels = distinctColors(3000);
  // 0x84 has key 16, which stretches back to 132 = 0x84, so this colour survives the reduction to
  // five bits unchanged.
  pixels.insert(pixels.end(), 10, 0x848484);
  TestBitmap bitmap = bitmapOf(24, pixels);
  const auto isAlone = [](const Built& built) {
    // The entry is alone when a single cell refers to it.
    return std::ranges::count(built.table->cells, built.table->cells[keyOf(0x848484)]) == 1;
  };
  EXPECT_TRUE(isAlone(build(bitmap.get(), 64)));
  EXPECT_FALSE(isAlone(build(bitmap.get(), 63)));
  EXPECT_TRUE(isAlone(build(bitmap.get(), 2, true)));
  EXPECT_THAT(build(bitmap.get(), 16, true).colors, Contains(0x848484));
}

TEST(OptimizedPalette, HalvingFullBinsLosesNoColor) {
  Colors pixels{0xFF0000, 0xFE0000, 0x00FF00};
  // 70000 is more than 16 bits can count. Green occurs once, so a halving that took 1 down to 0
  // would lose it. The two reds share a key, which leaves three colours for three entries.
  pixels.insert(pixels.end(), 70000, 0x0000FF);
  EXPECT_THAT(build(bitmapOf(24, pixels).get(), 3).colors, ElementsAre(0x0000FF, 0x00FF00, 0xFF0000));
}

TEST(OptimizedPalette, SumsOfAFullHistogramDoNotWrap) {
  // Every key of the lowest and the highest red, often enough that the sum of squared deviations passes 32 bits.
  Bytes row;
  for (int key = 0; key < 2048; ++key) {
    row.insert(row.end(), {uint8_t(key << 3), uint8_t(key >> 5 << 3), uint8_t(key < 1024 ? 0 : 255)});
  }
  color::ColorHistogram histogram;
  for (int pass = 0; pass < 8800; ++pass) histogram.add(row.data(), 2048);
  // Red keys are 0 or 31 around a mean of 15.5, a variance of 240.25; over 8800 * 2048 pixels that
  // adds up to about 4.33e9, just above 2^32. Green and blue run evenly through 0 to 31, a
  // variance of 85.25.
  EXPECT_THAT(histogram.cut(1, false).at(0).variance, ElementsAre(240, 85, 85));
}

TEST(OptimizedPalette, ListsMergePalettesThatFitAndCountPixelsOtherwise) {
  TestList list;
  const auto addItem = [&](const Colors& palette) {
    TestBitmap item = blankBitmap(2, 2, 8);
    setPalette(*item, palette);
    list.add(std::move(item));
  };
  addItem(distinctColors(100));
  EXPECT_EQ(build(list, 256).colors, distinctColors(100)) << "a single item is exact";
  // Indices 40 to 159 overlap the first item's 0 to 99, so the union has 160 colours: it fits 160
  // entries and is one too many for 159.
  addItem(distinctColors(120, 40));
  const Built merged = build(list, 160);
  EXPECT_EQ(merged.colors, sorted(distinctColors(160)));
  EXPECT_EQ(merged.reduced, 1u);
  EXPECT_FALSE(merged.table);

  const Built counted = build(list, 159);
  ASSERT_TRUE(counted.table);
  EXPECT_EQ(std::ranges::count(counted.colors, 0u), 157) << "each item shows one colour";
}

TEST(OptimizedPalette, Refusals) {
  RGBQUAD palette[2];
  uint32_t count = 2, none = 0, reduced = 0;
  BitmapDesc empty;
  TestBitmap bitmap = grayBitmap(9, 9, 16);
  EXPECT_EQ(clrBuildHistogramPalette(&empty, palette, &count, nullptr, &reduced, 0), ERR_NOT_ALLOCATED);
  EXPECT_EQ(clrGetExactPalette(nullptr, palette, &count, nullptr, &reduced), ERR_INVALID_PARAMETER);
  EXPECT_EQ(clrBuildHistogramPalette(bitmap.get(), palette, &none, nullptr, &reduced, 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(clrBuildListHistogramPalette(TestList().get(), palette, &count, nullptr, &reduced), ERR_NOT_ALLOCATED);
  // The top bit of a 16-bit sample is 15, so this range starts outside it.
  bitmap->lowBit = 16;
  EXPECT_EQ(clrBuildHistogramPalette(bitmap.get(), palette, &count, nullptr, &reduced, 0), ERR_INVALID_PARAMETER);
}

TEST(InverseColorTable, HoldsTheEntryNearestToEachCellsCorner) {
  const RGBQUAD palette[] = {rgbQuad(0, 0, 0), rgbQuad(250, 0, 0), rgbQuad(0, 0, 250)};
  const OwnedInverseTable table(clrBuildInverseColorTable(palette, 3));
  ASSERT_TRUE(table);
  // The cell of 0x7F starts at 0x78 = 120, nearer to 0 than to 250, although 127 itself is nearer
  // to 250. The next cell starts at 128 and goes to red.
  EXPECT_EQ(table->cells[keyOf(0x7F0000)], 1u);
  EXPECT_EQ(table->cells[keyOf(0x800000)], 2u);
  EXPECT_EQ(table->cells[keyOf(0x10FFFF)], 3u);
  EXPECT_EQ(clrBuildInverseColorTable(nullptr, 3), nullptr);
}

}  // namespace
}  // namespace vexo::test
