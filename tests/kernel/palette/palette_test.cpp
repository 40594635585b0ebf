/*
 * Checks the built-in palettes, the gray classification, palette editing, colour search and the
 * translation of colour values between bitmaps. Colours are written as numbers and turned into
 * tables by tableOf(), so entries can be compared as single values. Many cases fix a choice that
 * arithmetic alone leaves open, such as which of several equally near entries wins. On Windows the
 * same search is also compared with GDI's.
 */
#include "kernel/palette/palette.h"

#include <gmock/gmock.h>

#include <random>

#include "kernel/base/memory.h"
#include "kernel/palette/color_search.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/wide_rgb.h"
#include "support/bitmaps.h"

#ifdef _WIN32
#include "kernel/palette/palette_handles.h"
#endif

namespace vexo::test {
namespace {

using testing::ElementsAre;
using Table = std::vector<RGBQUAD>;

// Red is the lowest byte of a colour value: 0x030201 means red 1, green 2 and blue 3.
Table tableOf(std::initializer_list<uint32_t> colors) {
  Table table;
  for (const uint32_t color : colors) table.push_back(quadOf(color));
  return table;
}

uint32_t nearest(const Table& table, uint32_t color) {
  return findNearestColor(table.data(), table.size(), quadOf(color));
}

TEST(Palette, BuiltInEntries) {
  // An index packs the channel levels with red on top. At 5 bits, 0x0D is 01 10 1, so red is 0x55,
  // green 0xAA and blue 0xFF.
  const struct {
    int bits, index;
    uint32_t color;
  } cases[] = {{1, 1, 0xFFFFFF},    {2, 2, 0xAAAAAA},    {3, 6, 0x00FFFF},    {4, 1, 0x000080},    {4, 7, 0x808080},
               {4, 8, 0xC0C0C0},    {4, 12, 0xFF0000},   {5, 0x0D, 0xFFAA55}, {6, 0x1B, 0xFFAA55}, {7, 0x2A, 0xAA4955},
               {8, 0x6D, 0x556D6D}, {8, 0xD6, 0xAAB6DB}, {8, 255, 0xFFFFFF}};
  for (const auto& each : cases) {
    EXPECT_EQ(colorValueOf(imgGetFixedPalette(each.bits)[each.index]), each.color) << each.bits;
  }
  EXPECT_EQ(imgGetFixedPalette(0), nullptr);
  EXPECT_EQ(imgCopyFixedPalette(9), nullptr);
  const GlobalPtr<RGBQUAD> grays(imgCreateGrayPalette(3));
  // Entry 4 of eight is 4 * 255 / 7 = 145.7, cut to 145 or 0x91. Cutting makes the steps alternate
  // between 36 and 37, so this table does not count as an even ramp.
  EXPECT_EQ(colorValueOf(grays.get()[4]), 0x919191u);
  EXPECT_EQ(imgClassifyGrayTable(grays.get(), 8), GRAY_UNORDERED);  // a ramp of eight rises by exactly 36
}

TEST(Palette, GrayKinds) {
  Table ramp(256);
  ASSERT_EQ(imgGetFixedPaletteColors(ramp.data(), 0), SUCCESS);
  EXPECT_EQ(imgClassifyGrayTable(ramp.data(), 256), GRAY_RISING);
  std::ranges::reverse(ramp);
  EXPECT_EQ(imgClassifyGrayTable(ramp.data(), 256), GRAY_FALLING);
  EXPECT_EQ(imgClassifyGrayTable(&ramp[9], 1), GRAY_UNORDERED);
  EXPECT_EQ(imgGetGrayKind(blankBitmap(1, 1, 3).get()), GRAY_NONE);

  auto deep = blankBitmap(1, 1, 12);
  EXPECT_EQ(imgGetGrayKind(deep.get()), GRAY_RISING);
  // lutEntries is assigned inside the argument, which keeps the stored count equal to the number
  // of entries copied.
  deep->lut = imgCopyColorTable(ramp.data(), deep->lutEntries = 256);
  deep->flags |= BMF_LUT;
  EXPECT_EQ(imgGetGrayKind(deep.get()), GRAY_FALLING);
  deep->flags |= BMF_SIGNED;
  // With signed data and black at entry 128, the otherwise falling table is reported as rising.
  deep->lut[128] = grayQuad(0);
  EXPECT_EQ(imgGetGrayKind(deep.get()), GRAY_RISING);
  // A single entry whose channels differ is enough to make the table no longer gray.
  deep->lut[255].rgbRed = 1;
  EXPECT_EQ(imgGetGrayKind(deep.get()), GRAY_NONE);
}

TEST(Palette, EntriesOfABitmap) {
  auto bitmap = blankBitmap(1, 1, 2);
  const Table two = tableOf({0x010203, 0x040506});
  EXPECT_EQ(imgSetBitmapPalette(bitmap.get(), 3, 2, two.data()), ERR_INVALID_PARAMETER);
  // The sum 1 + UINT32_MAX wraps to 0, so comparing start plus count with the palette size would
  // let this through.
  EXPECT_EQ(imgSetBitmapPalette(bitmap.get(), 1, UINT32_MAX, two.data()), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgSetBitmapPalette(bitmap.get(), 2, 2, two.data()), SUCCESS);
  RGBQUAD read[2];
  // Reading cuts the count to the two entries left after index 2, whereas imgGetBitmapPalette
  // refuses a range that is too long.
  EXPECT_EQ(imgGetBitmapColors(bitmap.get(), 2, UINT32_MAX, read), 2u);
  EXPECT_EQ(colorValueOf(read[1]), 0x040506u);
  EXPECT_EQ(imgGetBitmapPalette(bitmap.get(), 3, 2, read), ERR_INVALID_PARAMETER);
  EXPECT_FALSE(imgIsBitmapPalette(bitmap.get(), two.data(), 2));
  // The new colours lie inside the palette being replaced, so they must be copied before the old
  // one is freed.
  EXPECT_TRUE(imgReplaceBitmapPalette(bitmap.get(), bitmap->palette + 2, 2));
  EXPECT_FALSE(imgReplaceBitmapPalette(bitmap.get(), two.data(), 257));
  bitmap->palette[0].rgbReserved = 1;
  // The reserved byte takes no part in the comparison, and the count of 9 is limited to the
  // bitmap's two colours.
  EXPECT_TRUE(imgIsBitmapPalette(bitmap.get(), two.data(), 9));
  // A 24-bit source has no palette, so copying from it removes the target's.
  EXPECT_EQ(imgCopyBitmapPalette(bitmap.get(), blankBitmap(1, 1, 24).get()), SUCCESS);
  EXPECT_TRUE(bitmap->colors == 0 && !bitmap->palette);
}

TEST(ColorSearch, TiesAndExtremes) {
  // Equal matches go to the last entry, except that a search for black settles on entry 0 when
  // that is black.
  EXPECT_EQ(nearest(tableOf({0, 0x111111, 0}), 0), 0u);
  EXPECT_EQ(nearest(tableOf({0x111111, 0, 0}), 0), 2u);
  EXPECT_EQ(nearest(tableOf({0xFFFFFF, 0, 0xFFFFFF}), 0xFFFFFF), 2u);
  // The candidates are 0x10 away in one channel each. The one that differs in red wins here and in
  // the next case, where it stands at another position.
  EXPECT_EQ(nearest(tableOf({0, 0x808070, 0x908080, 0x809080}), 0x808080), 1u);
  EXPECT_EQ(nearest(tableOf({0, 0x908080, 0x808090, 0x809080}), 0x808080), 2u);
  EXPECT_EQ(imgFindExactColor(tableOf({0, 0x030201}).data(), 2, 1, 2, 3), 1u);
  EXPECT_EQ(imgFindExactColor(tableOf({0, 0x030201}).data(), 2, 3, 2, 1), COLOR_NOT_FOUND);
}

TEST(ColorSearch, MapsPalettes) {
  const Table source = tableOf({0x0000FF, 0x0000FF, 0xFFFFFF});
  std::array<uint8_t, 256> map{};
  EXPECT_TRUE(imgMapPalette(source.data(), 3, source.data(), 3, map.data()));
  // Entry 1 equals entry 0 in colour, yet a palette mapped to itself keeps its own index.
  EXPECT_EQ(map[1], 1);
  EXPECT_FALSE(imgMapPalette(source.data(), 3, imgGetFixedPalette(4), 16, map.data()));
  EXPECT_THAT(std::span(map).first(3), ElementsAre(9, 9, 15));
  EXPECT_FALSE(imgMapPalette(source.data(), 3, nullptr, 0, map.data()));
  // Without a target palette the map holds gray levels: pure red gives (2 * 255 + 4) / 8 = 64.
  EXPECT_THAT(std::span(map).first(3), ElementsAre(64, 64, 255));
  EXPECT_FALSE(imgMapPalette(nullptr, 0, imgGetFixedPalette(1), 2, map.data()));
  // Without a source palette the index itself is taken as a gray level, so black turns to white
  // between 127 and 128.
  EXPECT_THAT(std::span(map).subspan(127, 2), ElementsAre(0, 1));
}

TEST(ColorValue, IsTranslatedBetweenBitmaps) {
  auto vga = blankBitmap(1, 1, 4);
  auto eight = blankBitmap(1, 1, 3);
  auto rgb = blankBitmap(1, 1, 24);
  auto gray = blankBitmap(1, 1, 12);
  // Gray levels have 16 bits. The upper byte, 0x80, becomes each channel, while the 12-bit gray
  // target below keeps the full value.
  EXPECT_EQ(imgTranslateColor(rgb.get(), nullptr, COLOR_GRAY_LEVEL | 0x80FF), 0x808080u);
  EXPECT_EQ(imgTranslateColor(vga.get(), nullptr, COLOR_GRAY_LEVEL | 0x80FF), COLOR_INDEX | 7);
  EXPECT_EQ(imgTranslateColor(gray.get(), nullptr, COLOR_GRAY_LEVEL | 0x80FF), COLOR_GRAY_LEVEL | 0x80FF);
  EXPECT_EQ(imgTranslateColor(rgb.get(), vga.get(), COLOR_INDEX | 9), 0x0000FFu);
  EXPECT_EQ(imgTranslateColor(rgb.get(), vga.get(), COLOR_INDEX | 16), 0u);
  // Entries 2 and 3 now have the same colour. Within one bitmap the index must come back as it
  // was, which a search by colour could not promise.
  vga->palette[3] = vga->palette[2];
  EXPECT_EQ(imgTranslateColor(vga.get(), vga.get(), COLOR_INDEX | 3), COLOR_INDEX | 3);

  constexpr uint32_t kVgaRed = COLOR_INDEX | 9;
  constexpr uint32_t kEightColourRed = COLOR_INDEX | 4;
  std::ranges::fill(vga->colorFields, kVgaRed);
  vga->flags |= BMF_COLOR_KEY_B | BMF_SIGNED;
  ASSERT_EQ(imgCopyColorFields(eight.get(), vga.get()), SUCCESS);
  // Just fields 3 and 4 are translated to the target's palette, where red is entry 4. The others
  // keep the source's value.
  EXPECT_THAT(eight->colorFields, ElementsAre(kVgaRed, kVgaRed, kVgaRed, kEightColourRed, kEightColourRed, kVgaRed));
  // The colour key flag is copied, but BMF_SIGNED describes the source's pixels and is not.
  EXPECT_EQ(eight->flags, BMF_ALLOCATED | BMF_MEMORY | BMF_COLOR_KEY_B);
}

TEST(WideRgb, ClampsAndComesBack) {
  uint8_t bytes[] = {0, 0, 255, 255, 255, 255};
  clrWideRgbToBgr8(bytes, 2);
  // Values at the ends of the range must stop at 0 and 255 and not wrap around.
  EXPECT_THAT(bytes, ElementsAre(0, 0, 255, 255, 255, 255));
  // At the conversion's own unit, a pixel of one primary comes out as a column of its matrix.
  constexpr uint16_t kUnit = 8192;
  uint16_t words[] = {kUnit, 0, 0, 0, kUnit, 0, 0, 0, kUnit};
  clrBgrToWideRgb16(words, 3);
  EXPECT_THAT(words, ElementsAre(7151, 394, 1067, 897, 7067, 2841, 145, 731, 4284));
  clrWideRgbToBgr16(words, 3);
  // Every fourth value lies on the diagonal of the 3 by 3 result. Rounding in the two conversions
  // may shift a value by up to 2.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(words[i], i % 4 == 0 ? kUnit : 0, 2) << "pixel " << i / 3;
}

#ifdef _WIN32
TEST(PaletteHandles, CarryColoursAndFlagsAndSearchAsGdiDoes) {
  using OwnedPalette = Owned<HPALETTE, DeleteObject>;
  auto bitmap = blankBitmap(1, 1, 4);
  // A repeated colour creates ties, so the search has to break them in the same way as GDI.
  bitmap->palette[5] = bitmap->palette[2];
  const OwnedPalette palette(imgCreateBitmapPaletteHandle(bitmap.get()));
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(1);
  for (int i = 0; i < 500; ++i) {
    const COLORREF color = random() & 0xE0E0E0;
    ASSERT_EQ(imgFindNearestPaletteIndex(bitmap.get(), color), GetNearestPaletteIndex(palette.get(), color));
  }

  const RGBQUAD color{1, 2, 3, PC_NOCOLLAPSE};
  EXPECT_EQ(imgSetPaletteHandleColors(palette.get(), 15, 1, &color), 1u);
  const OwnedPalette copy(imgCopyPaletteHandle(palette.get()));
  PALETTEENTRY entry{};
  GetPaletteEntries(copy.get(), 15, 1, &entry);
  // PALETTEENTRY begins with red and RGBQUAD with blue, so 1, 2, 3 reads as 3, 2, 1 here and is
  // turned back below.
  EXPECT_THAT(entry, testing::FieldsAre(3, 2, 1, PC_NOCOLLAPSE));
  auto other = blankBitmap(1, 1, 8);
  ASSERT_EQ(imgSetBitmapPaletteFromHandle(other.get(), copy.get()), SUCCESS);
  // The colour count follows the handle's 16 entries, not the 256 that 8 bits allow.
  EXPECT_EQ(other->colors, 16u);
  EXPECT_THAT(other->palette[15], testing::FieldsAre(1, 2, 3, PC_NOCOLLAPSE));
  EXPECT_EQ(imgSetBitmapPaletteFromHandle(other.get(), nullptr), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgCreateSystemPaletteHandle(), nullptr);  // the screen is true colour
}
#endif

}  // namespace
}  // namespace vexo::test
