/*
 * Builds bitmaps whose pixels, region and overlay are known, and works out how each of them looks
 * in the bitmap's perspective. Grids are the common form: asShown turns stored values into shown
 * ones, and bitmapShowing goes the other way. The scenes are put together from these, and viewOf
 * gathers the three shown grids for comparison.
 */
#include "support/scene.h"

#include <random>
#include <stdexcept>
#include <string>

#include "geometry/overlay/overlays.h"
#include "geometry/region/bitmap_region.h"
#include "geometry/region/startup.h"

namespace vexo::test {
namespace {

void require(int32_t code) {
  if (code != SUCCESS) throw std::runtime_error("A scene failed with " + std::to_string(code));
}

// Adds the grid's runs of non-zero values one rectangle at a time, in stored coordinates. The
// first replaces the region and the later ones join it. A grid of zeros makes no such call.
void setRegion(BitmapDesc& bitmap, const Grid& stored) {
  imgInstallRegionHooks();
  uint32_t mode = RGNMODE_SET;
  for (int y = 0; y < stored.height; ++y) {
    for (int x = 0; x < stored.width; ++x) {
      const int start = x;
      while (stored.at(x, y) != 0) ++x;
      const RECT run{start, y, x, y + 1};
      if (x > start) require(rgnSetRectRegion(&bitmap, nullptr, &run, std::exchange(mode, RGNMODE_OR)));
    }
  }
}

int straysFrom(const Grid& a, const Grid& b, int distance) {
  int count = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      // A zero needs no partner. Any other value looks through a square: at distance 1, (4, 4) is
      // met by (5, 5) but not by (6, 4).
      bool met = a.at(x, y) == 0;
      for (int dy = -distance; dy <= distance && !met; ++dy) {
        for (int dx = -distance; dx <= distance; ++dx) met |= b.at(x + dx, y + dy) != 0;
      }
      count += !met;
    }
  }
  return count;
}

// The pixels, the region and the overlay all cover the mark.
TestBitmap coverScene(const Grid& mark, int width, int height, int left, int top, uint32_t perspective,
                      uint32_t overlayPerspective) {
  // The mark is placed as shown; at() fills the rest with 0.
  const Grid picture = makeGrid(width, height, [&](int x, int y) { return mark.at(x - left, y - top); });
  TestBitmap scene = bitmapShowing(picture, 1, perspective);
  // Regions lie in stored coordinates, so this reads back the stored pixels and not the picture.
  setRegion(*scene, storedGrid(*scene));
  addOverlay(*scene, 0, *bitmapShowing(mark, 1, overlayPerspective), left, top);
  return scene;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Grid& grid) {
  constexpr size_t kMostValuesPrinted = 400;  // as many as a failure's message can show readably
  out << grid.width << 'x' << grid.height << std::hex;
  for (size_t i = 0; i < grid.values.size() && i < kMostValuesPrinted; ++i) {
    // A new line starts with each row of the grid.
    out << (i % grid.width ? ' ' : '\n') << grid.values[i];
  }
  return out << std::dec << '\n';
}

std::ostream& operator<<(std::ostream& out, const View& view) {
  return out << "pixels " << view.pixels << "region " << view.region << "overlay " << view.overlay;
}

Grid makeGrid(int width, int height, const std::function<uint64_t(int x, int y)>& valueAt) {
  Grid grid{width, height};
  // Goes row by row from the left, once for each value. Callers that draw random numbers in
  // valueAt depend on this order.
  for (int i = 0; i < width * height; ++i) grid.values.push_back(valueAt(i % width, i / width));
  return grid;
}

// Each name tells where row 0 and then where column 0 is shown.
Grid asShown(const Grid& stored, uint32_t perspective) {
  const int right = stored.width - 1;
  const int last = stored.height - 1;
  const bool sideways = isSideways(perspective);
  // Sideways perspectives swap width and height. Data 3 wide and 2 high in PERSP_RIGHT_TOP show as
  // 2 by 3: shown (0, 0) is stored (0, 1), and stored (0, 0) appears at the top right, a quarter
  // turn clockwise.
  return makeGrid(sideways ? stored.height : stored.width, sideways ? stored.width : stored.height, [&](int x, int y) {
    switch (perspective) {
      case PERSP_TOP_RIGHT: return stored.at(right - x, y);
      case PERSP_BOTTOM_RIGHT: return stored.at(right - x, last - y);
      case PERSP_BOTTOM_LEFT: return stored.at(x, last - y);
      case PERSP_LEFT_TOP: return stored.at(y, x);
      case PERSP_RIGHT_TOP: return stored.at(y, last - x);
      case PERSP_RIGHT_BOTTOM: return stored.at(right - y, last - x);
      case PERSP_LEFT_BOTTOM: return stored.at(right - y, x);
      default: return stored.at(x, y);
    }
  });
}

Grid mirrored(const Grid& grid) { return asShown(grid, PERSP_TOP_RIGHT); }
Grid flipped(const Grid& grid) { return asShown(grid, PERSP_BOTTOM_LEFT); }

Grid turned(const Grid& grid, int quartersClockwise) {
  constexpr uint32_t kShowsTurned[] = {PERSP_TOP_LEFT, PERSP_RIGHT_TOP, PERSP_BOTTOM_RIGHT, PERSP_LEFT_BOTTOM};
  // The mask brings any count into the table: 5 turns as 1 does, and -1 as 3.
  return asShown(grid, kShowsTurned[quartersClockwise & 3]);
}

int strays(const Grid& a, const Grid& b, int distance) {
  return straysFrom(a, b, distance) + straysFrom(b, a, distance);
}

Grid storedGrid(const BitmapDesc& bitmap) { return {bitmap.width, bitmap.height, valuesOf(bitmap)}; }

Grid shownPixels(const BitmapDesc& bitmap) { return asShown(storedGrid(bitmap), bitmap.viewPerspective); }

Grid shownRegion(const BitmapDesc& bitmap) {
  // The product's function takes the row before the column.
  return asShown(makeGrid(bitmap.width, bitmap.height, [&](int x, int y) { return rgnContainsPoint(&bitmap, y, x); }),
                 bitmap.viewPerspective);
}

Grid shownOverlay(const BitmapDesc& bitmap, int index) {
  const OverlaySlot& slot = bitmap.overlays->slots[index];
  const Grid marks = shownPixels(*slot.bitmap);
  const bool sideways = isSideways(bitmap.viewPerspective);
  // The origin counts in the image as shown, not as stored. With an origin of (-1, 2), column 0
  // shows column 1 of the overlay, and rows 0 and 1 show none of it. What lies past the image is
  // cut off.
  return makeGrid(sideways ? bitmap.height : bitmap.width, sideways ? bitmap.width : bitmap.height,
                  [&](int x, int y) { return marks.at(x - slot.originX, y - slot.originY); });
}

TestBitmap bitmapShowing(const Grid& grid, int bits, uint32_t perspective, Store store) {
  // Every perspective undoes itself, but for the two quarter turns, which undo each other.
  const bool isTurn = perspective == PERSP_RIGHT_TOP || perspective == PERSP_LEFT_BOTTOM;
  // Taking one turn from the sum of both gives the other, the one that undoes it.
  const Grid stored = asShown(grid, isTurn ? PERSP_RIGHT_TOP + PERSP_LEFT_BOTTOM - perspective : perspective);
  TestBitmap bitmap = blankBitmap(stored.width, stored.height, bits, store);
  setValues(*bitmap, stored.values);
  bitmap->viewPerspective = perspective;
  return bitmap;
}

View viewOf(const BitmapDesc& bitmap) { return {shownPixels(bitmap), shownRegion(bitmap), shownOverlay(bitmap)}; }

OverlaySlot& addOverlay(BitmapDesc& image, int index, BitmapDesc& overlay, int originX, int originY, uint32_t flags) {
  const OverlayAttributes attributes{.originX = originX, .originY = originY, .flags = flags};
  require(geoSetOverlayAttributes(&image, index, &attributes, OVA_ORIGIN | OVA_FLAGS));
  require(geoSetOverlayBitmap(&image, index, &overlay, OVERLAY_COPY));
  // The reference points into the image's own slots, so it must not outlive the image.
  return image.overlays->slots[index];
}

TestBitmap makeScene(int width, int height, int bits, uint32_t perspective, Store store) {
  TestBitmap scene = noiseBitmap(width, height, bits, store);
  scene->viewPerspective = perspective;
  // Row 5 selects 5 columns at the left, which is why a scene needs that width. At the right, row
  // 0 selects two columns, row 1 one and later rows none, so no mirroring or turning gives the
  // same region.
  setRegion(*scene, makeGrid(width, height, [&](int x, int y) { return y < 6 && (x < y || x > width - 3 + y); }));
  TestBitmap overlay = noiseBitmap(5, 3, 1, Store::mapped, 7);
  overlay->viewPerspective = PERSP_BOTTOM_LEFT;
  // The overlay starts one column left of the image, so cutting at the edge is tested as well.
  addOverlay(*scene, 0, *overlay, -1, 2);
  return scene;
}

TestBitmap markedScene(int width, int height, uint32_t perspective) {
  // Bars 4 wide along the left and top sides make the L. A scene of 40 by 30 has a mark of 20 by
  // 10 at (10, 10).
  const Grid mark = makeGrid(width / 2, height / 3, [](int x, int y) { return x < 4 || y < 4; });
  return coverScene(mark, width, height, width / 4, height / 3, perspective, PERSP_LEFT_BOTTOM + 1 - perspective);
}

TestBitmap coveredScene(int width, int height, uint32_t perspective, uint32_t overlayPerspective) {
  const int left = width / 4;
  const int top = height / 3;
  // Seeded by the size, so scenes of one size carry the same mark whatever their perspectives.
  std::mt19937 random(static_cast<uint32_t>(width * height));
  // The mark stops one column short of the right edge but reaches the bottom: at 40 by 30 it
  // covers columns 10 to 38 and rows 10 to 29.
  const Grid mark = makeGrid(width - left - 1, height - top, [&](int, int) { return random() % 2; });
  return coverScene(mark, width, height, left, top, perspective, overlayPerspective);
}

}  // namespace vexo::test
