/*
 * Paints bitmaps of many layouts, depths and kinds of storage into a MemoryDevice and compares its
 * canvas with a reference. Mostly the reference is paintModel, which samples the nearest source
 * pixel; dithering is checked against the row function, and tiled paints against a whole one.
 * Pixels reach the device either from the bitmap through paint or from a caller's buffer through
 * paintRows, and both routes must agree. The device also records its calls, which shows how a
 * paint was cut into bands and whether the device did the stretching.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "display/fixtures.h"
#include "display/paint_lut.h"
#include "display/painters/bands.h"
#include "display/rows/dither_rows.h"
#include "kernel/pixels/runs.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

// Clears the display modes before each test body. A test that needs some declares its own
// ScopedDisplayMode, which ends before this one does.
class Painters : public testing::Test {
  ScopedDisplayMode mode_{kAllModes, 0};
};

// A failed ASSERT here leaves just this helper, so the calling test goes on with its next case.
void expectModel(const BitmapDesc& bitmap, const PaintRects& rects, int side = 48) {
  MemoryDevice device(side, side);
  Canvas expected(side, side);
  paintModel(expected, bitmap, rects);
  ASSERT_EQ(paint(device, bitmap, rects), SUCCESS);
  EXPECT_EQ(difference(device.canvas, expected), "");
}

TEST_F(Painters, ShowEveryLayoutAtItsOwnSizeAndAtOthers) {
  forEveryLayout(29, 17, [](const BitmapDesc& bitmap) {
    // The source rectangle is 28 by 17, so the first size is unscaled; the others enlarge, reduce,
    // and reduce the height alone. It also reaches two rows above the bitmap and two columns past
    // its 29, so clipping must not shift the picture.
    for (const POINT size : {POINT{28, 17}, {41, 40}, {11, 7}, {28, 5}}) {
      expectModel(bitmap, {{3, -2, 31, 15}, {5, -9, 40, 14}, placeFor(bitmap, 2, 3, size.x, size.y), {3, 5, 38, 37}});
    }
  });
}

TEST_F(Painters, ReadEveryKindOfStorageFromAnyColumn) {
  for (const Store store : kPlainStores) {
    // The source starts at column 7, which at 3 bits is bit 21 and at 12 bits is bit 84, both
    // inside a byte. A width of 22 is the picture's own size from there, and 45 enlarges it.
    for (const int bits : {3, 12, 24}) {
      const TestBitmap bitmap = noisyBitmap(29, 7, bits, PERSP_TOP_LEFT, store);
      SCOPED_TRACE(testing::Message() << "store " << static_cast<int>(store) << ", " << bits << " bits");
      for (const LONG right : {22, 45}) {
        expectModel(*bitmap, {{7, 0, 29, 7}, {0, 0, 29, 7}, {0, 0, right, 7}, {0, 0, 48, 48}});
      }
    }
  }
  const TestBitmap runs = noisyBitmap(29, 7, 1, PERSP_TOP_LEFT, Store::runs);
  expectModel(*runs, {{11, 0, 29, 7}, {0, 0, 29, 7}, {0, 0, 18, 7}, {0, 0, 48, 48}});
}

TEST_F(Painters, SurviveVastRectangles) {
  const TestBitmap bitmap = noisyBitmap(29, 17, 24, PERSP_RIGHT_BOTTOM);
  // Both sides are 2,000,000,000 long, which still fits in 32 bits, though products with the
  // source size do not. The 29 columns run down the device, each about 68,965,517.24 rows tall;
  // fifteen of them end at 1,034,482,758.6, so a border between two source pixels falls near row
  // 8.6, inside the clip.
  PaintRects rects = wholeInto(*bitmap, {-1'000'000'000, -1'034'482'750, 1'000'000'000, 965'517'250});
  rects.dstClip = {0, 0, 48, 48};
  expectModel(*bitmap, rects);
  MemoryDevice device(1, 1);
  // This width is 2^32 - 1, too large for a signed 32-bit extent. The next rectangle is upside
  // down and counts as empty: it succeeds without a device call.
  EXPECT_EQ(paint(device, *bitmap, wholeInto(*bitmap, {INT32_MIN, 0, INT32_MAX, 1})), ERR_INVALID_PARAMETER);
  EXPECT_EQ(paint(device, *bitmap, wholeInto(*bitmap, {0, 17, 29, 0})), SUCCESS);
  EXPECT_TRUE(device.calls.empty());
}

TEST_F(Painters, SendBandsOfBoundedSize) {
  TestBitmap bitmap = noisyBitmap(1000, 100, 24);
  const auto bandsOf = [&](uint32_t perspective, int columns) {
    bitmap->viewPerspective = perspective;
    const RECT dst = placeFor(*bitmap, 0, 0, columns, 100);
    MemoryDevice device(dst.right, dst.bottom);
    Canvas expected(dst.right, dst.bottom);
    paintModel(expected, *bitmap, wholeInto(*bitmap, dst));
    EXPECT_EQ(paint(device, *bitmap, wholeInto(*bitmap, dst)), SUCCESS);
    EXPECT_EQ(difference(device.canvas, expected), "") << perspective;
    std::vector<int> starts;
    starts.reserve(device.calls.size());
    // A band spans the picture fully along one axis and starts at 0 there, so the sum is its start
    // along the other axis.
    for (const auto& call : device.calls) starts.push_back(call.target.left + call.target.top);
    return starts;
  };
  // A row takes 3000 bytes, so the first band holds 87 rows (261,000 bytes) from row 13 down, and
  // the second the 13 rows above.
  EXPECT_THAT(bandsOf(PERSP_TOP_LEFT, 1000), ElementsAre(13, 0));
  EXPECT_THAT(bandsOf(PERSP_BOTTOM_RIGHT, 1000), ElementsAre(13, 0));
  // Turned on its side, an unscaled picture is cut into bands of 80 device columns. Scaling it to
  // 999 gives bands of 87 instead, starting from the left.
  EXPECT_THAT(bandsOf(PERSP_RIGHT_TOP, 1000), ElementsAre(20, 0));
  EXPECT_THAT(bandsOf(PERSP_RIGHT_BOTTOM, 1000), ElementsAre(0, 80));
  EXPECT_THAT(bandsOf(PERSP_RIGHT_TOP, 999), ElementsAre(0, 87));

  const TestBitmap small = noisyBitmap(3, 2, 24);
  // One row of this width already exceeds kMaxBandBytes, so a band must still take at least one
  // row: two rows, two calls.
  MemoryDevice wide(kMaxBandBytes / 3 + 1, 2);
  EXPECT_EQ(paint(wide, *small, wholeInto(*small, {0, 0, wide.canvas.width, 2})), SUCCESS);
  EXPECT_EQ(wide.calls.size(), 2u);
}

TEST_F(Painters, BandsOfACallersRowsMakeTheWholePicture) {
  forEveryLayout(19, 11, [](const BitmapDesc& bitmap) {
    // Without data, flags or table, the descriptor gives just the layout, so the pixels must come
    // from the buffer passed in.
    BitmapDesc bare = bitmap;
    bare.flags = 0;
    bare.data = bare.paintLut = nullptr;
    const Bytes rows = pixelsOf(bitmap);
    for (const POINT size : {POINT{17, 10}, {23, 27}, {9, 7}}) {
      const PaintRects rects{{2, 1, 19, 11}, {0, 0, 18, 11}, placeFor(bitmap, 1, 2, size.x, size.y), {3, 0, 32, 32}};
      MemoryDevice device(32, 32);
      // The 11 rows arrive as bands of 4, 4 and 3. When scaling, each device row has to be drawn
      // by the band that holds its source row, or gaps show at the seams.
      for (int first = 0; first < 11; first += 4) {
        const int count = std::min(4, 11 - first);
        const Bytes band(&rows[first * bitmap.bytesPerLine], rows.data() + (first + count) * bitmap.bytesPerLine);
        ASSERT_EQ(paintRows(device, bare, rects, band.data(), first, count), SUCCESS);
      }
      Canvas expected(32, 32);
      paintModel(expected, bitmap, rects);
      EXPECT_EQ(difference(device.canvas, expected), "") << size.x;
    }
  });
}

TEST_F(Painters, TakeACallersRowsAsRunsAndNeverAsGray) {
  const ScopedDisplayMode mode(kAllModes, DISP_MONO_A);
  const TestBitmap bitmap = noiseBitmap(19, 6, 1);
  RunBuffer records(19, 3);
  ASSERT_GT(imgGetRowsAsRuns(bitmap.get(), nullptr, records.get(), 2, 3), 0);
  PaintRects rects = wholeInto(*bitmap, {0, 0, 30, 12});
  MemoryDevice device(30, 12);
  // The negative count goes with rows stored as run records: these are rows 2, 3 and 4. The model
  // gets the same rows through srcClip, and it samples the nearest pixel, so DISP_MONO_A must have
  // no effect here.
  ASSERT_EQ(paintRows(device, *bitmap, rects, records.get(), 2, -3), SUCCESS);
  Canvas expected(30, 12);
  rects.srcClip = {0, 2, 19, 5};
  paintModel(expected, *bitmap, rects);
  EXPECT_EQ(difference(device.canvas, expected), "");
}

TEST_F(Painters, ApplyThePaintLutOnceOnEveryPath) {
  for (const int bits : {4, 8, 16, 24, 32}) {
    TestBitmap bitmap = noisyBitmap(9, 5, bits);
    dspSetPaintGamma(bitmap.get(), 180);
    const Bytes rows = pixelsOf(*bitmap);
    for (const LONG width : {9, 14}) {
      const PaintRects rects = wholeInto(*bitmap, {0, 0, width, 5});
      Canvas expected(width, 5);
      paintModel(expected, *bitmap, rects);
      const uint8_t* lut = bitmap->paintLut;
      // The model leaves the paint LUT out, so it is applied here to each channel. A second
      // application would show: at gamma 180, level 64 becomes about 118 once and about 166 twice.
      for (uint32_t& pixel : expected.pixels) pixel = rgb(lut[pixel >> 16], lut[pixel >> 8 & 255], lut[pixel & 255]);
      MemoryDevice stored(width, 5);
      MemoryDevice buffered(width, 5);
      ASSERT_EQ(paint(stored, *bitmap, rects), SUCCESS);
      ASSERT_EQ(paintRows(buffered, *bitmap, rects, rows.data(), 0, 5), SUCCESS);
      EXPECT_EQ(difference(stored.canvas, expected) + difference(buffered.canvas, expected), "") << bits;
    }
  }
}

TEST_F(Painters, DitherWithTheFirstLineSeededByItself) {
  const ScopedDisplayMode mode(kAllModes, DISP_DITHER | DISP_PALETTE_INDICES);
  const TestBitmap bitmap = noisyBitmap(16, 3, 24, PERSP_BOTTOM_LEFT);
  const Bytes rows = pixelsOf(*bitmap);
  std::vector<int32_t> errors(kErrorsPerPixel * 16);
  Bytes line(16);
  Canvas expected(16, 3);
  // Row 0 runs twice: the first pass starts from zero errors and merely fills them, and the second
  // overwrites its output. Stored row 0 is the bottom line, hence 2 - row.
  for (const int row : {0, 0, 1, 2}) {
    dspSelectDitherRow(24, 8)(line.data(), &rows[row * bitmap->bytesPerLine], bitmap.get(), 0, 16, 0, 0, errors.data(),
                              nullptr);
    std::ranges::copy(line, &expected.at(0, 2 - row));
  }
  MemoryDevice device(16, 3, 8);
  device.printer = true;
  ASSERT_EQ(paint(device, *bitmap, wholeInto(*bitmap, {0, 0, 16, 3})), SUCCESS);
  EXPECT_EQ(difference(device.canvas, expected), "");
  EXPECT_EQ(device.calls.at(0).info, &displaySettings()->printerBitmapInfo);
}

TEST_F(Painters, TilesOfADitheredOrFilteredPaintEqualTheWhole) {
  struct Case {
    uint32_t mode;
    int bits, deviceClass;
  };
  constexpr uint32_t kOrdered = DISP_DITHER | DISP_ORDERED_DITHER;
  // Error diffusion is absent because its errors carry over from pixel to pixel, across tile
  // borders. Ordered patterns and filter weights must depend on the place in the whole
  // destination; counted from a tile's corner, they would shift by 6 columns or 7 rows.
  for (const Case& c : {Case{kOrdered, 24, 1},
                        {kOrdered, 5, 4},
                        {kOrdered | DISP_CUBE_PALETTE, 48, 8},
                        {DISP_RESAMPLE_AVERAGE, 3, 24},
                        {DISP_RESAMPLE_AVERAGE, 12, 24},
                        {DISP_MONO_A, 1, 24},
                        {DISP_MONO_B, 1, 24}}) {
    const ScopedDisplayMode mode(kAllModes, c.mode);
    TestBitmap bitmap = noiseBitmap(29, 17, c.bits);
    for (const uint32_t perspective : kAllPerspectives) {
      bitmap->viewPerspective = perspective;
      for (const POINT size : {POINT{26, 16}, {37, 31}, {12, 9}}) {
        PaintRects rects{{3, 1, 29, 17}, {0, 0, 29, 17}, placeFor(*bitmap, 1, 2, size.x, size.y), {0, 0, 40, 40}};
        MemoryDevice whole(40, 40, c.deviceClass);
        MemoryDevice tiled(40, 40, c.deviceClass);
        ASSERT_EQ(paint(whole, *bitmap, rects), SUCCESS);
        for (const RECT& tile : {RECT{0, 0, 6, 7}, {6, 0, 40, 7}, {0, 7, 6, 40}, {6, 7, 40, 40}}) {
          rects.dstClip = tile;
          ASSERT_EQ(paint(tiled, *bitmap, rects), SUCCESS);
        }
        ASSERT_EQ(difference(tiled.canvas, whole.canvas), "")
            << "mode " << c.mode << ", perspective " << bitmap->viewPerspective << ", width " << size.x;
      }
    }
  }
}

TEST_F(Painters, LetTheDeviceStretchOnlyWhatItCanRead) {
  const ScopedDisplayMode mode(kAllModes, DISP_DIRECT_DIB);
  const auto stretched = [](const TestBitmap& bitmap, const void* rows = nullptr) {
    MemoryDevice device(20, 20);
    const PaintRects rects = wholeInto(*bitmap, {0, 0, 20, 20});
    EXPECT_EQ(rows ? paintRows(device, *bitmap, rects, rows, 0, 7) : paint(device, *bitmap, rects), SUCCESS);
    return device.calls.at(0).stretched;
  };
  TestBitmap bitmap = noisyBitmap(9, 7, 24);
  EXPECT_TRUE(stretched(bitmap));
  // The temporary buffer lives until the end of this full expression, so the pointer stays valid
  // during the call.
  EXPECT_FALSE(stretched(bitmap, pixelsOf(*bitmap).data()));
  // DIB rows hold blue first, so red-first rows cannot go to the device as they are. The later
  // cases use new bitmaps, so that each differs in one respect.
  bitmap->colorOrder = PIXORDER_RGB;
  EXPECT_FALSE(stretched(bitmap));
  EXPECT_FALSE(stretched(noisyBitmap(9, 7, 24, PERSP_TOP_LEFT, Store::residentTiles)));
  EXPECT_FALSE(stretched(noisyBitmap(9, 7, 24, PERSP_TOP_RIGHT)));
  EXPECT_FALSE(stretched(noisyBitmap(9, 7, 5)));
}

TEST_F(Painters, ReportEveryFailure) {
  for (const uint32_t flags : {0u, uint32_t{DISP_MONO_A}, uint32_t{DISP_MONO_B}, uint32_t{DISP_RESAMPLE}}) {
    const ScopedDisplayMode mode(kAllModes, flags);
    TestBitmap bitmap = noiseBitmap(9, 7, 1, Store::disk);
    bitmap->viewPerspective = PERSP_LEFT_TOP;
    for (const RECT& dst : {RECT{0, 0, 7, 9}, {0, 0, 3, 4}, {0, 0, 16, 16}, {0, 0, 3, 16}}) {
      SCOPED_TRACE(testing::Message() << "mode " << flags << ", width " << dst.right);
      const PaintRects rects = wholeInto(*bitmap, dst);
      MemoryDevice device(16, 16);
      // Room for four recorded calls is taken beforehand, so that growing this list is not among
      // the allocations made to fail.
      device.calls.reserve(4);
      EXPECT_GT(failEachInTurn(
                    Fault::allocation, [&] { return paint(device, *bitmap, rects); },
                    [](int32_t code) { EXPECT_EQ(code, ERR_NO_MEMORY); }),
                0);

      // The descriptor claims 70 rows while the file was made with 7, so reading rows 60 to 66
      // must fail and yield a negative code.
      BitmapDesc longerThanItsFile = *bitmap;
      longerThanItsFile.height = 70;
      PaintRects pastTheEnd = rects;
      pastTheEnd.src = pastTheEnd.srcClip = {0, 60, 9, 67};
      EXPECT_LT(paint(device, longerThanItsFile, pastTheEnd), 0);

      // The calls recorded so far number the next one, so the first call of the following paint is
      // the one that fails.
      device.failingCall = device.calls.size();
      EXPECT_EQ(paint(device, *bitmap, rects), ERR_NO_MEMORY);
    }
  }
}

}  // namespace
}  // namespace vexo::test
