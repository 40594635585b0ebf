/*
 * Checks how the screen's static colours and the entries of palette handles get into bitmap
 * palettes. PaletteScreen replaces two GDI queries while it lives, so tests that need a palette
 * screen create it before calling the library. The red of a simulated entry is its index, which
 * lets the expected colours show where each one came from.
 */
#include "color/palette/system_colors.h"

#include <gmock/gmock.h>

#include "color/bitmaps/bit_depth.h"
#include "color/fixtures.h"
#include "kernel/base/memory.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette_handles.h"
#include "support/import_patch.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;
using PaletteHandle = Owned<HPALETTE, DeleteObject>;

// While it lives the screen has a palette of 256 entries, four of them static. The red of each is its index.
class PaletteScreen {
 public:
  // Each patch returns the function that was there before, which the destructor puts back.
  PaletteScreen()
      : capabilities_(patchImport(nullptr, "GetDeviceCaps", capability)),
        entries_(patchImport(nullptr, "GetSystemPaletteEntries", entries)) {}
  ~PaletteScreen() {
    patchImport(nullptr, "GetDeviceCaps", capabilities_);
    patchImport(nullptr, "GetSystemPaletteEntries", entries_);
  }

 private:
  static int WINAPI capability(HDC, int index) {
    // Sizes and other capabilities that are not named here are answered with 256.
    return index == RASTERCAPS ? RC_PALETTE : index == NUMRESERVED ? 4 : 256;
  }

  static UINT WINAPI entries(HDC, UINT first, UINT count, PALETTEENTRY* out) {
    for (UINT i = 0; i < count; ++i) out[i] = {static_cast<BYTE>(first + i), 1, 2, PC_RESERVED};
    return count;
  }

  // The functions must be declared above these members, since decltype looks them up at this
  // point.
  decltype(&capability) capabilities_;
  decltype(&entries) entries_;
};

TEST(SystemColors, StaticColorsGoToBothEnds) {
  RGBQUAD out[6] = {};
  EXPECT_EQ(clrGetStaticSystemColors(out, 6), 0u) << "a true-colour screen has none";
  const PaletteScreen screen;
  EXPECT_EQ(clrGetStaticSystemColors(out, 6), 4u);
  // Half of the four go to each end, indices 0 and 1 below and 254 and 255 above; the middle is
  // not written. With room for three, one goes below and two above.
  EXPECT_THAT(colorsOf(out, 6), ElementsAre(0x000102, 0x010102, 0, 0, 0xFE0102, 0xFF0102));
  EXPECT_EQ(clrGetStaticSystemColors(out, 3), 3u);
  EXPECT_THAT(colorsOf(out, 3), ElementsAre(0x000102, 0xFE0102, 0xFF0102));
}

TEST(SystemColors, AnOptimizedPaletteIsBuiltBetweenThem) {
  const PaletteScreen screen;
  TestBitmap bitmap = bitmapOf(24, {0x505050, 0x404040});
  ASSERT_EQ(clrChangeBitDepth(bitmap.get(), bitmap.get(), sizeof(BitmapDesc), 3, DEPTH_SYSTEM_COLORS, nullptr, nullptr,
                              0, nullptr, 0),
            SUCCESS);
  // Three bits give eight entries, of which the static colours take two at each end. The bitmap's
  // own colours follow from index 2 in sorted order, and unused entries are black.
  EXPECT_THAT(colorsOf(bitmap->palette, bitmap->colors),
              ElementsAre(0x000102, 0x010102, 0x404040, 0x505050, 0, 0, 0xFE0102, 0xFF0102));
  EXPECT_THAT(valuesOf(*bitmap), ElementsAre(3, 2));
}

TEST(PaletteHandles, EntryFlagsBecomeFixedAndFreeMarks) {
  const PaletteScreen screen;
  // RGBQUAD starts with blue, so the third number is red, which for PC_EXPLICIT is the index of a
  // screen entry. Index 1 is static and yields the screen's colour 0x010102; index 4 is not, so it
  // keeps its number under mark 2.
  const RGBQUAD held[] = {
      {1, 2, 3, PC_RESERVED}, {4, 5, 6, PC_NOCOLLAPSE}, {0, 0, 1, PC_EXPLICIT}, {0, 0, 4, PC_EXPLICIT}};
  const PaletteHandle handle(imgCreatePaletteHandle(held, 4));
  // A wanted count of 0 asks for as many entries as the handle has. With 5, the entry past its end
  // comes back black with mark 2.
  for (const uint32_t wanted : {0, 5}) {
    RGBQUAD* entries = nullptr;
    uint32_t count = wanted;
    ASSERT_EQ(clrGetPaletteHandleEntries(&entries, handle.get(), &count), SUCCESS);
    const Owned<RGBQUAD*, imgFreeMemory> block(entries);
    std::vector<uint32_t> expected{0x00030201, 0x00060504, 0x00010102, 0x02040000, 0x02000000};
    expected.resize(wanted == 0 ? 4 : 5);
    EXPECT_THAT(expected, testing::ElementsAreArray(reinterpret_cast<const uint32_t*>(entries), count));
  }
  RGBQUAD* entries = nullptr;
  uint32_t count = 4;
  EXPECT_EQ(clrGetPaletteHandleEntries(&entries, nullptr, &count), ERR_INVALID_PARAMETER);
}

TEST(PaletteHandles, GiveTheirColorsToEveryItemOfAList) {
  const RGBQUAD held[] = {rgbQuad(200, 0, 0), rgbQuad(0, 200, 0), rgbQuad(0, 0, 200)};
  const PaletteHandle handle(imgCreatePaletteHandle(held, 3));
  TestList list;
  for (int i = 0; i < 2; ++i) list.add(bitmapOf(24, {0x0000F0, 0x00F000, 0x100000}));
  ASSERT_EQ(clrChangeListBitDepth(list.get(), 2, DEPTH_USE_PALETTE_HANDLE, nullptr, handle.get(), 0), SUCCESS);
  EXPECT_THAT(colorsOf(list[1].palette, list[1].colors), ElementsAre(0xC80000, 0x00C800, 0x0000C8, 0));
  // 0x100000 is much nearer to the black of entry 3 than to red 200, but that entry merely pads
  // the palette to four.
  EXPECT_THAT(valuesOf(list[1]), ElementsAre(2, 1, 0)) << "the entry that the handle lacks is never chosen";
}

}  // namespace
}  // namespace vexo::test
