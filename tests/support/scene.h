// A bitmap with a region and an overlay, and what a viewer would see of the three, worked out without the product.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "kernel/bitmap/overlay_block.h"
#include "support/bitmaps.h"

namespace vexo::test {

struct Grid {
  int width = 0;
  int height = 0;
  std::vector<uint64_t> values;

  uint64_t at(int x, int y, uint64_t outside = 0) const {
    return x >= 0 && y >= 0 && x < width && y < height ? values[size_t{1} * y * width + x] : outside;
  }
  bool operator==(const Grid&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Grid& grid);

Grid makeGrid(int width, int height, const std::function<uint64_t(int x, int y)>& valueAt);
Grid mirrored(const Grid& grid);
Grid flipped(const Grid& grid);
Grid turned(const Grid& grid, int quartersClockwise);

// The values that are not 0 and have no such value within `distance` in the other grid, counted both ways.
int strays(const Grid& a, const Grid& b, int distance);

// The picture that data stored in a perspective show.
Grid asShown(const Grid& stored, uint32_t perspective);

Grid storedGrid(const BitmapDesc& bitmap);
Grid shownPixels(const BitmapDesc& bitmap);
Grid shownRegion(const BitmapDesc& bitmap);
Grid shownOverlay(const BitmapDesc& bitmap, int index = 0);

// A bitmap that shows the grid.
TestBitmap bitmapShowing(const Grid& grid, int bits, uint32_t perspective = PERSP_TOP_LEFT,
                         Store store = Store::mapped);

struct View {
  Grid pixels;
  Grid region;
  Grid overlay;

  View map(const std::function<Grid(const Grid&)>& change) const {
    return {change(pixels), change(region), change(overlay)};
  }
  bool operator==(const View&) const = default;
};

std::ostream& operator<<(std::ostream& out, const View& view);

View viewOf(const BitmapDesc& bitmap);

OverlaySlot& addOverlay(BitmapDesc& image, int index, BitmapDesc& overlay, int originX, int originY,
                        uint32_t flags = OVL_FOLLOW);

// Noise of that stored size, at least 5 by 5, with a lopsided region and a bottom-left overlay of noise in slot 0.
TestBitmap makeScene(int width, int height, int bits, uint32_t perspective, Store store = Store::mapped);

// A scene whose white pixels, region and overlay all cover one L-shaped mark on black. The size is as shown.
TestBitmap markedScene(int width, int height, uint32_t perspective);

// The same with a mark of noise, placed off the middle, that reaches the bottom edge. The overlay's bitmap has a
// perspective of its own.
TestBitmap coveredScene(int width, int height, uint32_t perspective, uint32_t overlayPerspective);

}  // namespace vexo::test
