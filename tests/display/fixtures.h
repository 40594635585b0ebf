// A device made of memory, and a pixel-by-pixel model of what a paint shows on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/painters/job.h"
#include "support/bitmaps.h"

namespace vexo::test {

inline constexpr uint32_t kUnpainted = 0x123456;
inline constexpr uint32_t kAllModes = UINT32_MAX;

constexpr uint32_t rgb(uint32_t red, uint32_t green, uint32_t blue) { return red << 16 | green << 8 | blue; }
constexpr uint32_t rgb(RGBQUAD color) { return rgb(color.rgbRed, color.rgbGreen, color.rgbBlue); }
constexpr uint32_t gray(uint32_t level) { return rgb(level, level, level); }

// Rows from the top, of 0xRRGGBB.
struct Canvas {
  Canvas(int columns, int rows) : width(columns), height(rows), pixels(size_t{1} * columns * rows, kUnpainted) {}

  uint32_t& at(int x, int y) { return pixels.at(size_t{1} * y * width + x); }
  uint32_t at(int x, int y) const { return pixels.at(size_t{1} * y * width + x); }

  int width;
  int height;
  std::vector<uint32_t> pixels;
};

// Empty when every channel is within the tolerance; otherwise the first pixel that is not.
std::string difference(const Canvas& actual, const Canvas& expected, int tolerance = 0);

class MemoryDevice : public PaintDevice {
 public:
  struct Call {
    RECT target;
    BITMAPINFOHEADER header;
    const DibInfo* info;
    bool paletteIndices;
    bool stretched;
  };

  MemoryDevice(int width, int height, int32_t bits = 24) : canvas(width, height), class_(bits) {}

  int32_t deviceClass() const override { return class_; }
  bool isPrinter() const override { return printer; }
  bool draw(const DibPiece& piece) override;
  bool drawStretched(const DibPiece& piece, const RECT& clip) override;

  Canvas canvas;  // a palette index is drawn as its own number
  std::vector<Call> calls;
  size_t failingCall = SIZE_MAX;
  bool printer = false;

 private:
  int32_t class_;
};

// Noise, with a palette of noise where it has one.
TestBitmap noisyBitmap(int width, int height, int bits, uint32_t perspective = PERSP_TOP_LEFT,
                       Store store = Store::mapped);

// The colour orders that a depth may have.
std::vector<uint32_t> ordersOf(int bits);

// The colour of a pixel value, before any paint LUT. Deep gray shows its top eight bits.
uint32_t shownColor(const BitmapDesc& bitmap, uint64_t value);

// Paints the nearest source pixel into each destination pixel. The rectangles are a caller's, with none left out.
void paintModel(Canvas& canvas, const BitmapDesc& bitmap, const PaintRects& rects);

// The whole bitmap into `dst`.
PaintRects wholeInto(const BitmapDesc& bitmap, const RECT& dst);

// As dspPaintBitmap and dspPaintRowBuffer do it.
int32_t paint(PaintDevice& device, const BitmapDesc& bitmap, const PaintRects& rects);
int32_t paintRows(PaintDevice& device, const BitmapDesc& bitmap, const PaintRects& rects, const void* rows,
                  int32_t firstRow, int32_t rowCount);

// Calls `check` with a bitmap of every depth, colour order and perspective, and names it in any failure.
void forEveryLayout(int width, int height, const std::function<void(BitmapDesc&)>& check);

// A rectangle at (left, top) of this size in the bitmap's stored directions.
RECT placeFor(const BitmapDesc& bitmap, int left, int top, int columns, int rows);

}  // namespace vexo::test
