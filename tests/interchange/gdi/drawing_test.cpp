/*
 * Compares the library's pixels with what GDI draws. One test decodes a DIB and lets StretchDIBits
 * draw the same bytes through a bitmap DC. Others draw through such a DC and look at the bitmap
 * after imgDeleteBitmapDC, so that whatever the deletion writes back is counted. The rest cover
 * refusals and the way through device bitmaps.
 */
#include <gmock/gmock.h>

#include "geometry/region/startup.h"
#include "geometry/region_grids.h"
#include "interchange/dib/reader.h"
#include "interchange/fixtures.h"
#include "interchange/gdi/bitmap_dc.h"
#include "interchange/gdi/ddb.h"
#include "interchange/gdi/handles.h"
#include "kernel/storage/user_memory.h"

namespace vexo::test {
namespace {

using namespace interchange;

// A COLORREF keeps red in the low byte, as shownColors does, so the two compare directly.
constexpr COLORREF kRed = 0x0000FF;

void fillRed(HDC dc, const RECT& rect) {
  const GdiObject<HBRUSH> brush(CreateSolidBrush(kRed));
  FillRect(dc, &rect, brush.get());
}

TEST(DibReaderAndGdi, AgreeOnRunLengthsAndOn565) {
  // In both streams a zero starts an escape: 0 0 ends the row, 0 1 the picture, 0 2 moves right
  // and up, and a larger count is followed by literal pixels padded to an even number of bytes.
  // Here 3 5 gives three pixels of 5, and 0 3 1 2 3 0 gives 1, 2, 3 and a pad byte. Skipped pixels
  // must match the blank target, so the first palette entry is four zero bytes.
  const Bytes runs8 = {3, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 0, 1, 9, 0, 2, 1, 2, 2, 7, 0, 1};
  const Bytes runs4 = {3, 0x5A, 0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 0, 2, 3, 1, 0, 3, 0xBC, 0xD0, 2, 0x67, 0, 1};
  for (const Bytes& dib :
       {dibBytes({8, 5, 8, BI_RLE8, 24, 16}, {Bytes(4), noiseBytes(60), runs8}),
        dibBytes({8, 5, 4, BI_RLE4, 22, 16}, {Bytes(4), noiseBytes(60), runs4}),
        dibBytes({8, 5, 16, BI_BITFIELDS, 0, 13}, {wordBytes({0xF800, 0x07E0, 0x001F}), Bytes(52), noiseBytes(80)})}) {
    // Each DIB has 64 bytes between its 40-byte header and the pixels, 16 colours or 3 masks and
    // 13 colours, so the pixels begin at 104.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    OwnedBitmap ours;
    ASSERT_EQ(imgDecodeDIB(ours.get(), kDescSize, &info->bmiHeader, &dib[104]), SUCCESS);
    // A 16-bit target lets shownColors widen both results in the same way.
    TestBitmap theirs = blankBitmap(8, 5, ours->bitsPerPixel == 16 ? 16 : 24);
    HDC dc = imgCreateBitmapDC(theirs.get());
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 5, 0, 0, 8, 5, &dib[104], info, DIB_RGB_COLORS, SRCCOPY), 5);
    imgDeleteBitmapDC(dc);
    EXPECT_EQ(shownColors(*ours), shownColors(*theirs)) << ours->bitsPerPixel;
  }
}

TEST(BitmapDc, DrawsRedWhereItIsShownAndOnlyInsideTheRegion) {
  imgInstallRegionHooks();
  for (int n = 0; n < 5 * 6; ++n) {
    // Six rounds per depth meet each store and each perspective twice. For example, n = 20 is 24
    // bits, a global store and the bottom-left view.
    const int bits = std::array{4, 8, 16, 24, 32}[n / 6];
    TestBitmap bitmap = noiseBitmap(11, 9, bits, std::array{Store::mapped, Store::disk, Store::global}[n % 3], n);
    if (bits > 8 && n % 2) bitmap->colorOrder = PIXORDER_RGB;
    ASSERT_EQ(setGrid(*bitmap, randomGrid(11, 9, n)), SUCCESS);
    bitmap->viewPerspective = std::array{PERSP_TOP_LEFT, PERSP_BOTTOM_LEFT, PERSP_RIGHT_TOP}[n / 2 % 3];
    const Grid before = shownColors(*bitmap), region = shownRegion(*bitmap);

    HDC dc = imgCreateBitmapDC(bitmap.get());
    ASSERT_NE(dc, nullptr) << n;
    fillRed(dc, {0, 0, 8, 6});
    EXPECT_TRUE(imgDeleteBitmapDC(dc));
    // The size comes from the picture as shown, because the right-top view swaps the sides.
    // FillRect leaves out the right and bottom edges, hence x < 8 and y < 6.
    EXPECT_EQ(shownColors(*bitmap),
              makeGrid(before.width, before.height,
                       [&](int x, int y) { return x < 8 && y < 6 && region.at(x, y) ? kRed : before.at(x, y); }))
        << n;
  }
}

TEST(BitmapDc, ExpandsRunsAndReleasesItsSection) {
  TestBitmap bitmap = blankBitmap(9, 2, 1, Store::runs);
  HDC dc = imgCreateBitmapDC(bitmap.get());
  SetPixel(dc, 8, 1, 0xFFFFFF);
  HGDIOBJ surface = GetCurrentObject(dc, OBJ_BITMAP);
  DIBSECTION section{};
  ASSERT_NE(GetObjectA(surface, sizeof section, &section), 0);
  DWORD flags = 0;
  // Deleting a bitmap does not close a section handle that the program supplied, so the handle and
  // the surface are checked separately.
  EXPECT_TRUE(GetHandleInformation(section.dshSection, &flags));
  EXPECT_TRUE(imgDeleteBitmapDC(dc));
  EXPECT_FALSE(GetHandleInformation(section.dshSection, &flags));
  EXPECT_EQ(GetObjectA(surface, sizeof section, &section), 0);
  EXPECT_EQ(valuesOf(*bitmap).back(), 1u);
}

TEST(BitmapDc, RefusesWhatASectionCannotShow) {
  // GDI sections take 1, 4, 8, 16, 24 or 32 bits per pixel.
  for (const int bits : {2, 7, 12, 48}) EXPECT_EQ(imgCreateBitmapDC(blankBitmap(4, 9, bits).get()), nullptr);
  for (const Store store : {Store::user, Store::fileTiles}) {
    EXPECT_EQ(imgCreateBitmapDC(blankBitmap(4, 9, 24, store).get()), nullptr);
  }
}

TEST(Ddb, KeepsTheColorsAsShownThereAndBack) {
  const WindowDc screen;
  for (int n = 0; n < 8; ++n) {
    const int bits = std::array{1, 4, 8, 24}[n % 4];
    TestBitmap bitmap = noiseBitmap(n == 7 ? 1 : 10, n == 7 ? 1 : 7, bits);
    bitmap->viewPerspective = 1 + n;
    if (n == 4) bitmap->palette[0] = {255, 0, 0, 0};
    const Grid colors = shownColors(*bitmap);
    // Making a device bitmap works with or without a DC; turning it back, below, demands one.
    HBITMAP ddb = imgConvertToDDBAndFree(n % 2 ? screen.get() : nullptr, bitmap.get());
    EXPECT_FALSE(isAllocated(bitmap.get()));
    BITMAP shape{};
    ASSERT_NE(GetObjectA(ddb, sizeof shape, &shape), 0);
    EXPECT_EQ(shape.bmBitsPixel == 1, n == 0);

    OwnedBitmap back;
    EXPECT_EQ(imgConvertFromDDBAndDelete(nullptr, back.get(), kDescSize, ddb, nullptr), ERR_INVALID_PARAMETER);
    ASSERT_EQ(imgConvertFromDDBAndDelete(screen.get(), back.get(), kDescSize, ddb, nullptr), SUCCESS);
    EXPECT_EQ(shownColors(*back), colors) << n;
    EXPECT_EQ(GetObjectA(ddb, sizeof shape, &shape), 0);
  }
}

TEST(Ddb, IsNotMadeOfRowsThatCannotBeRead) {
  TestBitmap bitmap = blankBitmap(4, 4, 24, Store::user);
  ASSERT_EQ(imgSetBitmapDataPointer(bitmap.get(), nullptr, 0), SUCCESS);
  EXPECT_EQ(imgConvertToDDBAndFree(nullptr, bitmap.get()), nullptr);
  EXPECT_TRUE(isAllocated(bitmap.get()));
}

}  // namespace
}  // namespace vexo::test
