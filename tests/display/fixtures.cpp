/*
 * Gives the display tests two separate ways to the same picture. MemoryDevice decodes the DIB
 * pieces that the painters hand it onto a canvas, while paintModel works out each destination
 * pixel straight from the sample values, with no DIB in between. A test paints both ways, usually
 * over a range of layouts, and compares the canvases channel by channel.
 */
#include "display/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "display/painters/dispatch.h"
#include "kernel/palette/direct_color.h"
#include "platform/row_layout.h"

namespace vexo::test {
namespace {

// Right and bottom are outside. The coordinates are 64 bits wide so that projected positions are
// compared without narrowing.
bool holds(const RECT& rect, int64_t x, int64_t y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

uint32_t dibPixel(const DibPiece& piece, int x, int rowFromTop) {
  const BITMAPINFOHEADER& header = piece.info.header;
  // A positive biHeight means that the bottom row is stored first: in a DIB 10 rows high, row 0
  // from the top is stored row 9.
  const int row = header.biHeight < 0 ? rowFromTop : header.biHeight - 1 - rowFromTop;
  const uint8_t* line = piece.bits + paddedRowBytes(header.biWidth, header.biBitCount) * row;
  if (header.biBitCount == 24) return rgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
  const uint32_t index = getSample(line, x, header.biBitCount);
  EXPECT_LT(index, header.biClrUsed);
  if (!piece.paletteIndices) return rgb(piece.info.colors[index]);
  // With palette indices the colour table holds 16-bit words in place of RGBQUADs, so entry 3
  // starts at byte 6.
  return loadLittle<uint16_t>(reinterpret_cast<const uint8_t*>(piece.info.colors.data()) + 2 * index);
}

}  // namespace

std::string difference(const Canvas& actual, const Canvas& expected, int tolerance) {
  for (size_t i = 0; i < expected.pixels.size(); ++i) {
    for (const int shift : {0, 8, 16}) {
      const int got = static_cast<uint8_t>(actual.pixels.at(i) >> shift);
      if (std::abs(got - static_cast<uint8_t>(expected.pixels[i] >> shift)) <= tolerance) continue;
      std::ostringstream text;
      // The index turns back into a position: 25 on a canvas 10 wide is "at 5, 2". std::hex comes
      // after the position, which therefore stays decimal.
      text << "at " << i % expected.width << ", " << i / expected.width << ": " << std::hex << actual.pixels[i]
           << " in place of " << expected.pixels[i];
      return text.str();
    }
  }
  return {};
}

bool MemoryDevice::draw(const DibPiece& piece) {
  const BITMAPINFOHEADER& header = piece.info.header;
  // With failingCall at 2, two calls go through and the next draw fails. A refused draw is not
  // recorded, so the count stands still and further draws fail as well.
  if (calls.size() == failingCall) return false;
  calls.push_back({piece.target, header, &piece.info, piece.paletteIndices, false});
  EXPECT_EQ(header.biSize, sizeof header);
  // This path does not scale: the target must have exactly the size of the piece.
  EXPECT_EQ(piece.target.right - piece.target.left, piece.width);
  EXPECT_EQ(piece.target.bottom - piece.target.top, std::abs(header.biHeight));
  for (int y = 0; y < std::abs(header.biHeight); ++y) {
    for (int x = 0; x < piece.width; ++x) {
      canvas.at(piece.target.left + x, piece.target.top + y) = dibPixel(piece, piece.left + x, y);
    }
  }
  return true;
}

bool MemoryDevice::drawStretched(const DibPiece& piece, const RECT& clip) {
  // Nothing reaches the canvas here. The call is recorded with the clip as its target, not the
  // target of the piece.
  calls.push_back({clip, piece.info.header, &piece.info, piece.paletteIndices, true});
  return true;
}

TestBitmap noisyBitmap(int width, int height, int bits, uint32_t perspective, Store store) {
  TestBitmap bitmap = noiseBitmap(width, height, bits, store);
  bitmap->viewPerspective = perspective;
  // Seeding with the depth gives the same palette in each run.
  std::minstd_rand random(bits);
  for (uint32_t i = 0; bitmap->palette && i < bitmap->colors; ++i) {
    bitmap->palette[i] = {static_cast<uint8_t>(random() >> 8), static_cast<uint8_t>(random() >> 8),
                          static_cast<uint8_t>(random() >> 8), 0};
  }
  return bitmap;
}

std::vector<uint32_t> ordersOf(int bits) {
  // Up to 8 bits the colour comes from the palette and the order plays no part in it, so one order
  // is enough.
  if (bits <= 8) return {PIXORDER_BGR};
  if (bits == 12) return {PIXORDER_GRAY};
  if (bits == 16) return {PIXORDER_BGR, PIXORDER_RGB, PIXORDER_GRAY};
  if (bits == 24 || bits == 48) return {PIXORDER_BGR, PIXORDER_RGB, PIXORDER_WIDE_RGB};
  return {PIXORDER_BGR, PIXORDER_RGB};
}

uint32_t shownColor(const BitmapDesc& bitmap, uint64_t value) {
  const int bits = bitmap.bitsPerPixel;
  if (bits <= 8) return rgb(bitmap.palette[value]);
  // Twelve bits of 0xABC show as gray 0xAB.
  if (isDeepGray(bitmap)) return gray(static_cast<uint32_t>(value >> (bits - 8)));
  RGBQUAD color{};
  readDirectColors(reinterpret_cast<const uint8_t*>(&value), bits, bitmap.colorOrder, {&color, 1});
  return rgb(color);
}

void paintModel(Canvas& canvas, const BitmapDesc& bitmap, const PaintRects& rects) {
  // The edges of the destination from which columns and rows are counted, and whether rows count from the last.
  enum Edge { left, right, top, bottom };
  struct Counting {
    Edge columns, rows;
    bool fromLastRow;
  };
  // Indexed by perspective less one. The edge matters once the size changes, because offsets are
  // rounded down from it: three rows shown in two, counted from the bottom, give rows 1 and 2, but
  // counted from the top rows 0 and 1. In the last four entries the stored columns run down the
  // destination.
  constexpr Counting kByPerspective[] = {{left, bottom, true},   {right, top, false},  {right, top, true},
                                         {left, bottom, false},  {top, left, false},   {top, left, true},
                                         {bottom, right, false}, {bottom, right, true}};
  const Counting counting = kByPerspective[bitmap.viewPerspective - 1];
  const auto values = valuesOf(bitmap);
  const RECT& src = rects.src;
  const RECT& dst = rects.dst;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (!holds(dst, x, y) || !holds(rects.dstClip, x, y)) continue;
      // Ten source columns on a width of 40 put x = 7 at 7 * 10 / 40 = 1. An empty destination
      // holds no pixel, so the division by its size is never reached.
      const auto offset = [&](Edge edge, int64_t sourceSize) {
        const int64_t distances[] = {x - dst.left, dst.right - 1 - x, y - dst.top, dst.bottom - 1 - y};
        return distances[edge] * sourceSize / (edge <= right ? dst.right - dst.left : dst.bottom - dst.top);
      };
      const int64_t column = src.left + offset(counting.columns, src.right - src.left);
      const int64_t down = offset(counting.rows, src.bottom - src.top);
      const int64_t row = counting.fromLastRow ? src.bottom - 1 - down : src.top + down;
      // The source rectangle may reach past the bitmap; destination pixels that fall there keep
      // what they had.
      if (!holds(rects.srcClip, column, row) || !holds({0, 0, bitmap.width, bitmap.height}, column, row)) continue;
      canvas.at(x, y) = shownColor(bitmap, values[static_cast<size_t>(row * bitmap.width + column)]);
    }
  }
}

PaintRects wholeInto(const BitmapDesc& bitmap, const RECT& dst) {
  const RECT all{0, 0, bitmap.width, bitmap.height};
  return {all, all, dst, dst};
}

int32_t paint(PaintDevice& device, const BitmapDesc& bitmap, const PaintRects& rects) {
  const auto working = workingRects(bitmap, &rects.src, &rects.srcClip, rects.dst, &rects.dstClip);
  // If no working rectangles come back there is nothing to paint: the device is not touched and
  // the call succeeds.
  return working ? paintStoredRows(device, bitmap, *working) : SUCCESS;
}

int32_t paintRows(PaintDevice& device, const BitmapDesc& bitmap, const PaintRects& rects, const void* rows,
                  int32_t firstRow, int32_t rowCount) {
  const auto working = workingRects(bitmap, &rects.src, &rects.srcClip, rects.dst, &rects.dstClip);
  return working ? paintCallersRows(device, bitmap, *working, rows, firstRow, rowCount) : SUCCESS;
}

// One bitmap per depth serves all its orders and perspectives, so `check` must leave the samples
// as they are. An ASSERT inside `check` ends just that one call; the test for failure here is what
// stops the loops.
void forEveryLayout(int width, int height, const std::function<void(BitmapDesc&)>& check) {
  for (const int bits : kAllDepths) {
    TestBitmap bitmap = noisyBitmap(width, height, bits);
    for (const uint32_t order : ordersOf(bits)) {
      for (uint32_t perspective = PERSP_TOP_LEFT; perspective <= PERSP_LEFT_BOTTOM; ++perspective) {
        SCOPED_TRACE(testing::Message() << bits << " bits, order " << order << ", perspective " << perspective);
        bitmap->colorOrder = order;
        bitmap->viewPerspective = perspective;
        check(*bitmap);
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

RECT placeFor(const BitmapDesc& bitmap, int left, int top, int columns, int rows) {
  // Relies on the perspectives from PERSP_LEFT_TOP on being the turned ones: 12 columns by 10 rows
  // then take a place 10 wide and 12 high.
  if (bitmap.viewPerspective >= PERSP_LEFT_TOP) std::swap(columns, rows);
  return {left, top, left + columns, top + rows};
}

}  // namespace vexo::test
