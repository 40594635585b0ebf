/*
 * Tests the change of a bitmap's or a list's bit depth through clrChangeBitDepth,
 * clrChangeListBitDepth and the latter's variant with a row callback. Small helpers run a
 * conversion into a second bitmap, into the source itself or into a callback alone. Results are
 * compared with a row model, with the colors shown before, or with a bound on the mean error where
 * colors must be lost. Other tests cover how palettes are filled and trimmed, what is carried
 * along with the pixels, and what remains after a refusal, a stop or a failure.
 */
#include "color/bitmaps/bit_depth.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>

#include "color/fixtures.h"
#include "color/palette/inverse_table.h"
#include "color/palette/system_colors.h"
#include "color/rows/row_model.h"
#include "kernel/base/memory.h"
#include "kernel/bitmap/overlay_block.h"
#include "kernel/descriptor/region.h"
#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::Each;
using testing::ElementsAre;

// An entry that the conversion may fill with a color of its choice. One that it leaves unused
// shows as black in the result.
constexpr RGBQUAD kFree{0, 0, 0, PALETTE_ENTRY_FREE};

// Passing the same bitmap as source and destination converts it in place.
int32_t changeInto(BitmapDesc& source, BitmapDesc& destination, int bits, uint32_t flags, RGBQUAD* palette = nullptr,
                   uint32_t colors = 0) {
  return clrChangeBitDepth(&source, &destination, sizeof source, bits, flags, palette, nullptr, colors, nullptr, 0);
}

// The check does not end the test, because a function that returns a value cannot use ASSERT.
// After a failure the caller goes on with whatever the result holds.
OwnedBitmap changed(BitmapDesc& source, int bits, uint32_t flags, RGBQUAD* palette = nullptr, uint32_t colors = 0) {
  OwnedBitmap result;
  EXPECT_EQ(changeInto(source, *result, bits, flags, palette, colors), SUCCESS);
  return result;
}

TEST(ChangeBitDepth, DeepTargetsMatchTheRowModelOrAreRefused) {
  const std::pair<uint32_t, uint32_t> kOrders[] = {
      {0, PIXORDER_RGB}, {DEPTH_BGR, PIXORDER_BGR}, {DEPTH_GRAY, PIXORDER_GRAY}, {DEPTH_WIDE_RGB, PIXORDER_WIDE_RGB}};
  for (const int from : kAllDepths) {
    TestBitmap source = noiseBitmap(13, 3, from);
    // This matches the 2 that ends the model below, where the source range is also switched on for
    // 12 bits alone.
    if (from == 12) source->lowBit = 2;
    for (const int to : {12, 16, 24, 32, 48, 64}) {
      for (const auto& [flags, order] : kOrders) {
        SCOPED_TRACE(testing::Message() << from << " to " << to << " in order " << order);
        const RowConversion model{
            {from, source->colorOrder, source->palette}, {to, order}, from == 12 ? CVT_SRC_RANGE : 0, 2};
        OwnedBitmap result;
        // A model without a value for pixel 0 marks a pair of formats that the conversion must
        // refuse.
        ASSERT_EQ(changeInto(*source, *result, to, flags), modelPixel(model, 0) ? SUCCESS : ERR_INVALID_PARAMETER);
        // Refused pairs leave no result to compare.
        if (!isAllocated(result.get())) continue;
        std::vector<uint64_t> expected = valuesOf(*source);
        for (uint64_t& value : expected) value = modelPixel(model, value).value_or(0);
        EXPECT_EQ(valuesOf(*result), expected);
        EXPECT_EQ(result->colorOrder, order);
      }
    }
  }
}

TEST(ChangeBitDepth, ColorsThatFitSurviveFromEveryDepthToEveryPalette) {
  for (const int from : kAllDepths) {
    for (int to = 1; to <= 8; ++to) {
      // The width limits how many colors there can be: 2 pixels for 1 bit, 7 for 3 bits and 255
      // for 8 bits. So they fit the palette even if no two pixels are alike.
      TestBitmap bitmap = noiseBitmap((1 << to) - (to > 1), 1, from);
      const Colors before = shownColors(*bitmap);
      // Ordered dithering is asked for on purpose: it must not disturb colors that the palette can
      // hold exactly.
      ASSERT_EQ(changeInto(*bitmap, *bitmap, to, DITHER_ORDERED << DEPTH_DITHER_SHIFT), SUCCESS);
      EXPECT_EQ(bitmap->bitsPerPixel, to);
      // No pixel may point past the entries that the palette really has.
      EXPECT_THAT(valuesOf(*bitmap), Each(testing::Lt(bitmap->colors)));
      EXPECT_EQ(shownColors(*bitmap), before) << from << " to " << to;
    }
  }
}

TEST(ChangeBitDepth, TwoHundredColorsRoundTripInEveryStorage) {
  for (const Store store : kPlainStores) {
    TestBitmap bitmap = blankBitmap(25, 8, 24, store);
    // The 25 by 8 pixels take one distinct color each, so the palette must come out with exactly
    // 200 entries.
    setValues(*bitmap, distinctColors(200));
    ASSERT_EQ(changeInto(*bitmap, *bitmap, 8, 0), SUCCESS);
    EXPECT_EQ(bitmap->colors, 200u);
    ASSERT_EQ(changeInto(*bitmap, *bitmap, 24, DEPTH_BGR), SUCCESS);
    EXPECT_EQ(valuesOf(*bitmap), distinctColors(200));
    // Converting in place twice must keep the kind of storage, so a bitmap on disk stays there.
    EXPECT_EQ((bitmap->flags & BMF_DISK) != 0, store == Store::disk);
  }
}

TEST(ChangeBitDepth, APhotoIsReducedAndDitheredByTheMethodInTheFlags) {
  TestBitmap photo = photoBitmap(96, 64);
  const OwnedBitmap plain = changed(*photo, 8, DEPTH_OPTIMIZED_PALETTE);
  const OwnedBitmap dithered = changed(*photo, 8, DITHER_FLOYD_STEINBERG << DEPTH_DITHER_SHIFT);
  EXPECT_EQ(plain->colors, 256u);
  EXPECT_LT(meanError(shownColors(*plain), shownColors(*photo)), 6);
  // Without the shared table the colors are held to the same error bound.
  EXPECT_LT(meanError(shownColors(*changed(*photo, 8, DEPTH_NO_SHARED_TABLE)), shownColors(*photo)), 6);
  // Dithering changes which entries the pixels choose, not the palette. The second conversion asks
  // for no kind of palette, so this also shows that an optimized one is the default here.
  EXPECT_EQ(colorsOf(plain->palette, 256), colorsOf(dithered->palette, 256));
  EXPECT_NE(valuesOf(*plain), valuesOf(*dithered));
  // The method given in the flags must not be stored in the source.
  EXPECT_EQ(photo->ditherMethod, imgGetDefaultDitherMethod());
}

TEST(ChangeBitDepth, FreeEntriesAboveFixedOnesReceiveThePhotosColors) {
  TestBitmap photo = photoBitmap(96, 64);
  // The reference is a palette of just 56 colors, as many as the free entries that the larger
  // palette below offers.
  const double errorAlone = meanError(shownColors(*changed(*photo, 8, 0, nullptr, 56)), shownColors(*photo));
  std::array<RGBQUAD, 256> palette{};
  // Magenta fills the 200 fixed entries, leaving 256 - 200 = 56 free ones.
  std::fill(palette.begin(), palette.begin() + 200, rgbQuad(255, 0, 255));
  std::fill(palette.begin() + 200, palette.end(), kFree);
  palette[7].rgbReserved = 1;  // fixed, but never chosen
  const OwnedBitmap result = changed(*photo, 8, 0, palette.data());
  EXPECT_THAT(colorsOf(result->palette, 200), Each(0xFF00FF));
  // The colors chosen for the free entries are also written back to the caller's array.
  EXPECT_EQ(colorsOf(result->palette, 256), colorsOf(palette.data(), 256));
  // The errors can be equal to the last digit only if the fixed entries neither take part in the
  // match nor cost the photo any of its 56 colors.
  EXPECT_EQ(meanError(shownColors(*result), shownColors(*photo)), errorAlone);
  EXPECT_LT(errorAlone, 12);
}

TEST(ChangeBitDepth, OnlyTrailingUnusedEntriesAreDropped) {
  TestBitmap bitmap = bitmapOf(24, {0x808080, 0x000000});
  RGBQUAD palette[] = {grayQuad(9), kFree, kFree, kFree, grayQuad(200), kFree, kFree, kFree};
  const OwnedBitmap result = changed(*bitmap, 3, 0, palette);
  // Black and gray fill entries 1 and 2. Entry 3 stays unused but is kept, since the fixed entry 4
  // would otherwise move; 5 to 7 are dropped, which leaves 5 colors.
  EXPECT_THAT(colorsOf(result->palette, result->colors), ElementsAre(0x090909, 0, 0x808080, 0, 0xC8C8C8));
  EXPECT_EQ(shownColors(*result), shownColors(*bitmap));

  RGBQUAD fixedFirst[] = {grayQuad(9), kFree, kFree, kFree};
  // Black goes to entry 1 and gray to entry 2. Entry 3 is unused, black as well and dropped, so a
  // pixel with the value 3 would point past the palette.
  EXPECT_THAT(valuesOf(*changed(*bitmap, 2, 0, fixedFirst)), ElementsAre(2, 1))
      << "not the black entry that was dropped";
}

TEST(ChangeBitDepth, FixedCubeAndGivenPalettes) {
  TestBitmap bitmap = bitmapOf(24, {0x000000, 0xFFFFFF, 0x3366CC});
  for (int bits = 1; bits <= 8; ++bits) {
    // The cube flag is accepted below 8 bits when a fixed palette is asked for too; alone at 4
    // bits it is refused, as the Refusals test shows.
    const OwnedBitmap fixed =
        changed(*bitmap, bits, DEPTH_FIXED_PALETTE | DEPTH_BGR | (bits < 8 ? DEPTH_COLOR_CUBE : 0));
    EXPECT_EQ(colorsOf(fixed->palette, fixed->colors), colorsOf(imgGetFixedPalette(bits), 1 << bits));
    EXPECT_EQ(shownColors(*fixed)[1], 0xFFFFFFu);
  }
  const OwnedBitmap cube = changed(*bitmap, 8, DEPTH_COLOR_CUBE);
  // The cube has 6 levels per channel in steps of 0x33, so 0x3366CC has the levels 1, 2 and 4 and
  // the index 1 * 36 + 2 * 6 + 4 = 52. White is 6 * 6 * 6 - 1 = 215.
  EXPECT_THAT(valuesOf(*cube), ElementsAre(0, 215, 52));
  EXPECT_EQ(shownColors(*cube), shownColors(*bitmap));

  RGBQUAD palette[] = {grayQuad(250), rgbQuad(50, 100, 200), grayQuad(5)};
  // Each pixel takes the nearest entry: black the gray of 5, white the gray of 250, and 0x3366CC,
  // which is (51, 102, 204), the entry in the middle.
  EXPECT_THAT(valuesOf(*changed(*bitmap, 4, DEPTH_GIVEN_PALETTE, palette, 3)), ElementsAre(2, 0, 1));

  const OwnedInverseTable table = makeEmptyInverseTable();
  // With 2 in all cells the pixels must come out as 1, so a cell holds the index plus one. The
  // nearest colors would give 2, 0, 1 instead, which proves that the table was used.
  std::ranges::fill(table->cells, 2);
  // The capture installs the table and keeps the previous one, which is put back when the test
  // ends.
  const ScopeExit restore([previous = imgSetUserPalette(table.get())] { imgSetUserPalette(previous); });
  EXPECT_THAT(valuesOf(*changed(*bitmap, 4, DEPTH_GIVEN_PALETTE | DEPTH_USER_TABLE, palette, 3)), Each(1));
}

TEST(ChangeBitDepth, ShortPalettesAndLutsArePadded) {
  TestBitmap indexed = bitmapOf(8, {1, 255});
  setPalette(*indexed, {0x111111, 0x222222});
  indexed->colorOrder = PIXORDER_GRAY;
  // Value 255 lies beyond the two palette entries and becomes black. Value 1 still takes its color
  // from the palette, although the color order says gray.
  EXPECT_THAT(valuesOf(*changed(*indexed, 24, DEPTH_BGR)), ElementsAre(0x222222, 0));

  TestBitmap gray = bitmapOf(12, {0, 1, 4095});
  setLut(*gray, {0xFF0000, 0x0000FF});
  // The flag does not stop a conversion through a lookup table, whereas the 24-bit bitmap in the
  // Refusals test is turned away for it.
  gray->flags |= BMF_SIGNED;
  for (const int bits : {24, 8, 3}) {
    const OwnedBitmap result = changed(*gray, bits, bits == 3 ? DEPTH_FIXED_PALETTE : 0);
    // Unlike a short palette, a short lookup table is continued with its last entry, so 4095 shows
    // the same blue as 1.
    EXPECT_THAT(shownColors(*result), ElementsAre(0xFF0000, 0x0000FF, 0x0000FF)) << bits;
  }
}

TEST(ChangeBitDepth, AttributesRegionAndOverlaysComeAlong) {
  RegionHooks hooks{};
  // The hook only allocates a region, so a region in the result proves that the conversion called
  // it.
  hooks.copyToBitmap = [](BitmapDesc* destination, const BitmapDesc*, int32_t, int32_t) WINAPI {
    destination->region = static_cast<BitmapRegion*>(imgGlobalAllocLocked(sizeof(BitmapRegion), TRUE));
    return SUCCESS;
  };
  // The previous hooks must be saved before the next line replaces them.
  const ScopeExit restore([previous = regionHooks()] { imgSetRegionHooks(&previous); });
  imgSetRegionHooks(&hooks);

  TestBitmap source = noiseBitmap(5, 4, 24);
  source->viewPerspective = PERSP_RIGHT_TOP;
  source->yResolution = 300;
  source->colorFields[0] = 42;
  source->flags |= BMF_REGION_NOCLIP;
  addOverlay(*source);
  // The attributes have to survive two ways: first into a new bitmap, then in place.
  OwnedBitmap copy = changed(*source, 4, 0);
  // The copy needs overlays of its own, not a pointer to the source's.
  EXPECT_NE(copy->overlays, source->overlays);
  ASSERT_EQ(changeInto(*copy, *copy, 12, DEPTH_GRAY), SUCCESS);
  EXPECT_EQ(copy->viewPerspective, PERSP_RIGHT_TOP);
  EXPECT_EQ(copy->yResolution, 300);
  EXPECT_EQ(copy->colorFields[0], 42u);
  // The largest 12-bit value is 2^12 - 1 = 4095.
  EXPECT_EQ(copy->maxValue, 4095);
  EXPECT_TRUE(copy->region && (copy->flags & BMF_REGION_NOCLIP));
  ASSERT_TRUE(copy->overlays);
  EXPECT_EQ(pixelsOf(*copy->overlays->slots[0].bitmap), pixelsOf(*source->overlays->slots[0].bitmap));
}

TEST(ChangeBitDepth, WithoutADestinationTheRowsGoOnlyToTheCallback) {
  // One call may bring several rows, so it appends count times the line size. It reports a full
  // buffer once 1000 bytes are reached, which the first delivery stays below.
  const ConvertRowCallback collect = [](BitmapDesc* format, const uint8_t* row, uint32_t count, UserData rows) WINAPI {
    auto& bytes = *reinterpret_cast<Bytes*>(rows);
    bytes.insert(bytes.end(), row, row + count * format->bytesPerLine);
    return bytes.size() < 1000 ? SUCCESS : ERR_BUFFER_FULL;
  };
  TestBitmap source = noiseBitmap(13, 6, 32);
  for (const int bits : {3, 12}) {
    Bytes rows;
    const auto deliver = [&] {
      return clrChangeBitDepth(source.get(), nullptr, sizeof *source, bits, DEPTH_GRAY, nullptr, nullptr, 0, collect,
                               reinterpret_cast<UserData>(&rows));
    };
    ASSERT_EQ(deliver(), SUCCESS);
    EXPECT_EQ(rows, pixelsOf(*changed(*source, bits, DEPTH_GRAY)));
    // With 1000 bytes already there, the first call of the second delivery reports a full buffer,
    // and that code must come back to the caller.
    rows.resize(1000);
    EXPECT_EQ(deliver(), ERR_BUFFER_FULL);
  }
  // A null destination must not be taken as a request to convert in place.
  EXPECT_EQ(source->bitsPerPixel, 32);
}

TEST(ChangeBitDepth, Refusals) {
  TestBitmap bitmap = noiseBitmap(9, 9, 24);
  // The cases are depths that do not exist, two color orders at once, a cube at 4 bits, a given
  // palette or user table with no palette passed, two kinds of palette at once, and an unknown
  // dither method.
  const std::pair<int, uint32_t> kInvalid[] = {{0, 0},
                                               {9, 0},
                                               {24, DEPTH_WIDE_RGB | DEPTH_BGR},
                                               {4, DEPTH_COLOR_CUBE},
                                               {8, DEPTH_GIVEN_PALETTE},
                                               {8, DEPTH_USER_TABLE},
                                               {8, DEPTH_FIXED_PALETTE | DEPTH_OPTIMIZED_PALETTE},
                                               {8, DEPTH_FIXED_PALETTE | 9 << DEPTH_DITHER_SHIFT}};
  for (const auto& [bits, flags] : kInvalid) {
    EXPECT_EQ(changeInto(*bitmap, *bitmap, bits, flags), ERR_INVALID_PARAMETER) << flags;
  }
  RGBQUAD palette[2] = {};
  // This is no real palette handle. A palette array and a handle together must be refused before
  // either is used.
  const auto handle = reinterpret_cast<HPALETTE>(palette);
  EXPECT_EQ(clrChangeBitDepth(bitmap.get(), nullptr, sizeof *bitmap, 1, 0, palette, handle, 0, nullptr, 0),
            ERR_INVALID_PARAMETER);
  EXPECT_EQ(clrChangeBitDepth(bitmap.get(), nullptr, 4, 8, 0, nullptr, nullptr, 0, nullptr, 0), ERR_STRUCT_SIZE);
  // A descriptor that was never given any pixels.
  BitmapDesc empty;
  EXPECT_EQ(changeInto(empty, empty, 8, 0), ERR_INVALID_PARAMETER);
  bitmap->flags |= BMF_SIGNED;
  EXPECT_EQ(changeInto(*bitmap, *bitmap, 8, 0), ERR_SIGNED_DATA);
  // The same arguments make the same noise, so a fresh bitmap shows what the pixels were before
  // the refusals.
  EXPECT_EQ(pixelsOf(*bitmap), pixelsOf(*noiseBitmap(9, 9, 24)));
}

TEST(ChangeBitDepth, AStopOrAFailureLeavesTheSourceAsItWas) {
  for (const int bits : {4, 48}) {
    TestBitmap bitmap = noiseBitmap(9, 4, 24, Store::disk);
    addOverlay(*bitmap);
    const Bytes before = pixelsOf(*bitmap);
    {
      const StatusLog log(50);
      EXPECT_EQ(changeInto(*bitmap, *bitmap, bits, 0), StatusLog::kStopped);
      // Each of the 4 rows is a quarter of the work, and the log stops the conversion at 50
      // percent.
      EXPECT_THAT(log.percents(), ElementsAre(0, 25, 50));
    }
    // The result stays allocated only after a success, which an optional step's failure may still be.
    const auto change = [&] {
      // A new destination for each attempt keeps one failure from affecting the next.
      OwnedBitmap result;
      const int32_t code = changeInto(*bitmap, *result, bits, DITHER_FLOYD_STEINBERG << DEPTH_DITHER_SHIFT);
      return std::pair(code, isAllocated(result.get()));
    };
    // A code of success must come with a bitmap, and any other code without one.
    const auto complete = [](std::pair<int32_t, bool> result) { EXPECT_EQ(result.first == SUCCESS, result.second); };
    EXPECT_GT(failEachInTurn(Fault::allocation, change, complete), 4);
    // A failed write must not end in success, whereas a failed allocation may, if only an optional
    // step needed it.
    EXPECT_GE(failEachInTurn(Fault::write, change, [](auto result) { EXPECT_NE(result.first, SUCCESS); }), 4);
    EXPECT_EQ(pixelsOf(*bitmap), before);
    EXPECT_TRUE(bitmap->overlays);
  }
}

TEST(ChangeListBitDepth, ItemsShareOnePaletteUnlessToldNotTo) {
  for (const uint32_t flags : {0u, DEPTH_NO_SHARED_TABLE}) {
    TestList list;
    // The first and third photos are the same, so their pixels must match however the palettes are
    // made, while the second needs colors of its own.
    for (const uint32_t seed : {1, 2, 1}) list.add(photoBitmap(48, 32, seed));
    std::vector<RGBQUAD> palette(256, kFree);
    // The first 100 entries are fixed, which leaves 156 for the colors of the whole list.
    std::fill_n(palette.begin(), 100, rgbQuad(255, 0, 255));
    ASSERT_EQ(clrChangeListBitDepth(list.get(), 8, flags, flags ? nullptr : palette.data(), nullptr, 0), SUCCESS);
    EXPECT_EQ(colorsOf(list[0].palette, 256) == colorsOf(list[1].palette, 256), flags == 0);
    // The shared palette is also written back to the caller's array. With the other flag no array
    // is passed, so it keeps its free entries and differs.
    EXPECT_EQ(colorsOf(list[1].palette, 256) == colorsOf(palette.data(), 256), flags == 0);
    EXPECT_EQ(valuesOf(list[0]), valuesOf(list[2]));
    EXPECT_LT(meanError(shownColors(list[1]), shownColors(*photoBitmap(48, 32, 2))), 8);
    // No inverse table may remain installed as the user's after the call.
    EXPECT_EQ(imgGetUserPalette(), nullptr);
  }
}

TEST(ChangeListBitDepth, ItemsOfEveryDepthReachEveryDepth) {
  for (const int to : kAllDepths) {
    TestList list;
    // The middle pixel has all bits of its depth set, such as 1 for 1 bit and 255 for 8 bits, and
    // must show as white between two black ones.
    for (const int from : kAllDepths) list.add(bitmapOf(from, {0, UINT64_MAX >> (64 - from), 0}));
    ASSERT_EQ(clrChangeListBitDepth(list.get(), to, to == 12 ? DEPTH_GRAY : 0, nullptr, nullptr, 0), SUCCESS);
    for (uint32_t i = 0; i < std::size(kAllDepths); ++i) {
      EXPECT_EQ(list[i].bitsPerPixel, to);
      EXPECT_THAT(shownColors(list[i]), ElementsAre(0, 0xFFFFFF, 0)) << kAllDepths[i] << " to " << to;
    }
  }
}

TEST(ChangeListBitDepth, TheCallbackSeesEveryRowAndMayStopAnItem) {
  using Seen = std::vector<uint32_t>;
  const ListRowCallback note = [](BitmapDesc*, const uint8_t*, uint32_t item, uint32_t row, uint32_t, UserData seen)
                                   WINAPI {
                                     // Item and row are packed into one number, so row 1 of item 1
                                     // is noted as 11.
                                     reinterpret_cast<Seen*>(seen)->push_back(10 * item + row);
                                     return item == 1 && row == 1 ? ERR_BUFFER_FULL : SUCCESS;
                                   };
  TestList list;
  // An empty list is a success, not an error.
  EXPECT_EQ(clrChangeListBitDepth(list.get(), 24, 0, nullptr, nullptr, 0), SUCCESS);
  for (int i = 0; i < 3; ++i) list.add(noiseBitmap(5, 3, 8));
  Seen seen;
  EXPECT_EQ(clrChangeListBitDepthRows(list.get(), 48, 0, nullptr, nullptr, 0, note, reinterpret_cast<UserData>(&seen)),
            ERR_BUFFER_FULL);
  // The row that stops the work is still noted, but no later row and nothing of item 2.
  EXPECT_THAT(seen, ElementsAre(0, 1, 2, 10, 11));
  // Items finished before the stop stay converted, while the stopped one and those after it keep
  // their 8 bits.
  EXPECT_THAT((std::array{list[0].bitsPerPixel, list[1].bitsPerPixel, list[2].bitsPerPixel}), ElementsAre(48, 8, 8));
  // Both items began as the same noise, so this checks the finished conversion and the stopped
  // item's pixels at once.
  EXPECT_EQ(shownColors(list[0]), shownColors(list[1]));
}

}  // namespace
}  // namespace vexo::test
