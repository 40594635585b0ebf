/*
 * Runs the paint calls against a real GDI surface and compares what arrives there with the pixel
 * model. The same rectangles go through stored bitmaps, row buffers, palette indices and GDI's own
 * stretching, so each route has to agree with one expectation. The last tests replace the device,
 * by a patched import or a metafile, to see which palette and method are chosen.
 */
#include "display/gdi/paint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "display/gdi/paint_palette.h"
#include "display/gdi/screen.h"
#include "display/paint_lut.h"
#include "kernel/palette/palette_handles.h"
#include "support/import_patch.h"

namespace vexo::test {
namespace {

using OwnedPalette = Owned<HPALETTE, DeleteObject>;

// The mode holds for the whole test; a test that needs another one nests its own inside and gives
// this one back at the end of that scope.
class GdiPaint : public testing::Test {
  ScopedDisplayMode mode_{kAllModes, DISP_DITHER};
};

TEST_F(GdiPaint, ShowsEveryLayoutFromStorageAndFromRows) {
  forEveryLayout(29, 17, [](BitmapDesc& bitmap) {
    const Bytes rows = pixelsOf(bitmap);
    for (const POINT size : {POINT{28, 17}, {37, 9}}) {
      // The source is 28 x 17, so the first size is unscaled and the second is wider but lower. It
      // starts two rows above the bitmap and ends two columns past it, and both clips cut into
      // what is left.
      const PaintRects r{{3, -2, 31, 15}, {5, -9, 40, 14}, placeFor(bitmap, 2, 3, size.x, size.y), {3, 5, 27, 37}};
      Canvas expected(40, 40);
      paintModel(expected, bitmap, r);
      const Screen stored(40, 40);
      const Screen buffered(40, 40);
      ASSERT_EQ(stored.paint(bitmap, r), SUCCESS);
      // Rows 0 to 5 and 6 to 16 arrive in separate calls, which together must match one paint from
      // storage, with no seam where they meet. The pointer is to the first row handed over, not to
      // row 0.
      for (const auto& [first, count] : {std::pair{0, 6}, {6, 11}}) {
        ASSERT_EQ(dspPaintRowBuffer(buffered.dc(), &bitmap, &r.src, &r.srcClip, &r.dst, &r.dstClip, SRCCOPY,
                                    &rows[first * bitmap.bytesPerLine], first, count),
                  SUCCESS);
      }
      EXPECT_EQ(difference(stored.canvas(), expected), "");
      EXPECT_EQ(difference(buffered.canvas(), expected), "");
    }
  });
}

TEST_F(GdiPaint, PassesTheRasterOperationToEveryBand) {
  TestBitmap bitmap = noisyBitmap(1000, 100, 24, PERSP_LEFT_BOTTOM);
  const PaintRects rects = wholeInto(*bitmap, {0, 0, 100, 1000});
  Canvas expected(100, 1000);
  paintModel(expected, *bitmap, rects);
  // SRCINVERT XORs with what is on the screen. A band left out would keep the background, and one
  // painted twice would turn back into it, so either shows up.
  for (uint32_t& pixel : expected.pixels) pixel ^= kUnpainted;
  const Screen screen(100, 1000);
  ASSERT_EQ(dspPaintBitmap(screen.dc(), bitmap.get(), nullptr, nullptr, &rects.dst, nullptr, SRCINVERT), SUCCESS);
  EXPECT_EQ(difference(screen.canvas(), expected), "");
}

TEST_F(GdiPaint, IndicesShowThroughThePaintPalette) {
  for (const int bits : {1, 3, 8, 12}) {
    TestBitmap bitmap = noisyBitmap(9, 5, bits);
    const PaintRects rects = wholeInto(*bitmap, {0, 0, 9, 5});
    Canvas expected(9, 5);
    paintModel(expected, *bitmap, rects);
    // The model knows nothing of the paint LUT, so the gamma is set after it has painted and is
    // then applied to the expected pixels channel by channel.
    dspSetPaintGamma(bitmap.get(), 150);
    const uint8_t* lut = bitmap->paintLut;
    for (uint32_t& pixel : expected.pixels) pixel = rgb(lut[pixel >> 16], lut[pixel >> 8 & 255], lut[pixel & 255]);

    const ScopedDisplayMode mode(DISP_PALETTE_INDICES, kAllModes);
    // Declared before the screen so that it is destroyed after it: GDI palettes must not be
    // deleted while a DC still has them selected.
    OwnedPalette palette;
    const Screen screen(9, 5);
    palette.reset(dspCreatePaintPalette(screen.dc(), bitmap.get()));
    SelectPalette(screen.dc(), palette.get(), FALSE);
    ASSERT_EQ(screen.paint(*bitmap, rects), SUCCESS);
    EXPECT_EQ(difference(screen.canvas(), expected), "") << bits;
  }
}

// GDI blends at the edges of the blocks, so only their middles are compared.
TEST_F(GdiPaint, LetsGdiStretchAndPutsTheDcBack) {
  const ScopedDisplayMode mode(kAllModes, DISP_DIRECT_DIB);
  for (const uint32_t perspective : {PERSP_TOP_LEFT, PERSP_BOTTOM_LEFT}) {
    for (const int bits : {8, 16, 32}) {
      TestBitmap bitmap = noisyBitmap(9, 7, bits, perspective);
      auto values = valuesOf(*bitmap);
      // Gives each 3 x 3 block the value of its first pixel. With 9 columns, pixel 40 is row 4,
      // column 4, and takes 27 + 3 = 30, which is row 3, column 3.
      for (size_t i = 0; i < values.size(); ++i) values[i] = values[i / 27 * 27 + i % 9 / 3 * 3];
      setValues(*bitmap, values);
      // Six source pixels on 30 make blocks 15 wide, with 7 and 22 in their middles. The points 1
      // and 28 lie just outside the destination clip and must stay unpainted.
      const PaintRects rects{{3, 0, 9, 6}, {0, 0, 9, 7}, {0, 0, 30, 30}, {2, 2, 28, 28}};
      Canvas expected(30, 30);
      paintModel(expected, *bitmap, rects);
      const Screen screen(30, 30);
      const auto before = screen.state();
      ASSERT_EQ(screen.paint(*bitmap, rects), SUCCESS);
      EXPECT_EQ(screen.state(), before);
      const Canvas shown = screen.canvas();
      for (const int y : {1, 7, 22, 28}) {
        for (const int x : {1, 7, 22, 28}) {
          EXPECT_EQ(shown.at(x, y), expected.at(x, y)) << bits << ": " << x << ", " << y;
        }
      }
    }
  }
}

TEST_F(GdiPaint, ChecksItsArgumentsAndReportsGdisFailure) {
  TestBitmap bitmap = noisyBitmap(4, 4, 24);
  BitmapDesc bare;
  const Screen screen(4, 4);
  const HDC dc = screen.dc();
  const RECT dst{0, 0, 4, 4};
  EXPECT_EQ(dspPaintBitmap(dc, &bare, nullptr, nullptr, &dst, nullptr, SRCCOPY), ERR_NOT_ALLOCATED);
  EXPECT_EQ(dspPaintBitmap(dc, bitmap.get(), nullptr, nullptr, nullptr, nullptr, SRCCOPY), ERR_INVALID_PARAMETER);
  EXPECT_EQ(dspPaintBitmap(nullptr, bitmap.get(), nullptr, nullptr, &dst, nullptr, SRCCOPY), ERR_INVALID_PARAMETER);
  EXPECT_EQ(dspPaintRowBuffer(dc, &bare, nullptr, nullptr, &dst, nullptr, SRCCOPY, nullptr, 0, 1), ERR_NOT_ALLOCATED);
  // The same unallocated bitmap now reports its structure size, so that check comes before the one
  // for allocation.
  bare.size = 0;
  EXPECT_EQ(dspPaintRowBuffer(dc, &bare, nullptr, nullptr, &dst, nullptr, SRCCOPY, &dst, 0, 1), ERR_STRUCT_SIZE);

  // A handle that is no longer valid is not null and passes the argument check; the failure
  // appears later, from GDI itself.
  const HDC deleted = CreateCompatibleDC(nullptr);
  DeleteDC(deleted);
  EXPECT_EQ(dspPaintBitmap(deleted, bitmap.get(), nullptr, nullptr, &dst, nullptr, SRCCOPY), ERR_NO_MEMORY);
}

// Stands in for GetDeviceCaps: 8 bits per pixel and 1 for any other index, which includes the
// number of planes.
int WINAPI paletteScreenCaps(HDC, int index) { return index == BITSPIXEL ? 8 : 1; }

std::vector<uint32_t> colorsOf(const OwnedPalette& palette) {
  // No palette gives an empty list, which a test can tell from a palette with entries.
  std::vector<RGBQUAD> entries(palette ? imgGetPaletteHandleSize(palette.get()) : 0);
  if (palette) imgGetPaletteHandleColors(palette.get(), 0, entries.size(), entries.data());
  std::vector<uint32_t> colors(entries.size());
  std::ranges::transform(entries, colors.begin(), [](RGBQUAD entry) { return rgb(entry); });
  return colors;
}

TEST_F(GdiPaint, APaletteDeviceGetsThePaletteThatItIsDitheredTo) {
  const TestBitmap bitmap = noisyBitmap(1, 1, 24);
  const Screen screen(1, 1);
  const auto paintPalette = [&] { return colorsOf(OwnedPalette(dspCreatePaintPalette(screen.dc(), bitmap.get()))); };
  EXPECT_THAT(paintPalette(), testing::IsEmpty());

  const auto realCaps = patchImport(nullptr, "GetDeviceCaps", &paletteScreenCaps);
  // Set up right after the patch so that the real function returns even when at() throws below.
  const ScopeExit unpatch([&] { patchImport(nullptr, "GetDeviceCaps", realCaps); });
  // Index 0x25 is 001 001 01 in three bits of red, three of green and two of blue: 255 / 7 is 36
  // and 255 / 3 is 85.
  EXPECT_EQ(paintPalette().at(0x25), rgb(36, 36, 85));
  const ScopedDisplayMode cube(DISP_CUBE_PALETTE, kAllModes);
  // The cube has six levels per channel, 51 apart: 51 = 1 * 36 + 2 * 6 + 3 gives red 51, green
  // 102, blue 153.
  EXPECT_EQ(paintPalette().at(36 + 12 + 3), rgb(51, 102, 153));
  EXPECT_THAT(colorsOf(OwnedPalette(dspCreateLutGrayPalette(bitmap.get(), 2))),
              testing::ElementsAre(0, gray(85), gray(170), gray(255)));
}

TEST_F(GdiPaint, AMetafileGetsAllColours) {
  const TestBitmap bitmap = noisyBitmap(1, 1, 48);
  const HDC metafile = CreateMetaFileA(nullptr);
  int32_t deviceClass = 0;
  uint32_t method = 0;
  dspGetPaintMethod(metafile, bitmap.get(), &deviceClass, &method);
  // Closing ends the DC and yields the metafile, which has to be deleted on its own.
  DeleteMetaFile(CloseMetaFile(metafile));
  EXPECT_EQ(deviceClass, 24);
  EXPECT_EQ(method, PAINT_UNPACK);
}

}  // namespace
}  // namespace vexo::test
