/*
 * Walks an image tile by tile, and a tile area by area. jpgPlanAreas settles the sizes in whole
 * MCUs and stands at the first area; the caller then uses advanceArea until it gives false, and
 * advanceTile to go on to the first area of the next tile. Both steps share one rule for cutting
 * cells at the edges.
 */
#include "jpeg/encode/areas.h"

#include <algorithm>

#include "jpeg/markers.h"
#include "platform/result.h"
#include "platform/row_layout.h"

namespace vexo::jpeg {
namespace {

// Comparing with the space that is left keeps the sum from overflowing, but needs left and top
// within the bounds. At left 64 of 100, a width of 64 is cut to 36.
Area cellAt(uint32_t left, uint32_t top, uint32_t width, uint32_t height, const Area& bounds) {
  return {left, top, left + std::min(width, bounds.right - left), top + std::min(height, bounds.bottom - top)};
}

bool advanceCell(Area& cell, uint32_t width, uint32_t height, const Area& bounds) {
  if (cell.right < bounds.right) {
    cell = cellAt(cell.right, cell.top, width, height, bounds);
  } else if (cell.bottom < bounds.bottom) {
    cell = cellAt(bounds.left, cell.bottom, width, height, bounds);
  } else {
    return false;
  }
  return true;
}

void enterTile(AreaPlan& plan) {
  plan.area = cellAt(plan.tile.left, plan.tile.top, plan.stripWidth, plan.stripHeight, plan.tile);
}

// In whole MCUs; 0 when the wish cannot be met.
uint32_t tileSide(uint32_t wanted, uint32_t imageSide, uint32_t mcuSide) {
  // An image side of 500 with MCUs of 16 gives 512. A smaller wish has to be a multiple of the
  // MCU: 100 gives 0, and so an error.
  if (wanted >= imageSide) return roundUp(imageSide, mcuSide);
  return wanted % mcuSide == 0 ? wanted : 0;
}

}  // namespace

int32_t jpgPlanAreas(const JpegCodecState& state, AreaPlan& plan) {
  if (state.width == 0 || state.height == 0) return ERR_BAD_DIMENSIONS;
  plan.tileWidth = tileSide(state.tileWidth, state.width, state.mcuWidth);
  plan.tileHeight = tileSide(state.tileHeight, state.height, state.mcuHeight);
  if (plan.tileWidth == 0 || plan.tileHeight == 0) return ERR_PARTIAL_WIDTH;

  uint64_t width = state.stripWidth >= state.width ? plan.tileWidth : state.stripWidth, height = state.stripHeight;
  if (width == 0 || height == 0) {
    // stripLimit is in bytes. 65536 bytes at 16 bits a pixel are 32768 pixels; for a tile 720 wide
    // with MCUs of 16x16 that makes 45 rows, cut to 32 below.
    const uint64_t pixels = uint64_t{state.stripLimit} * 8 / jpgBitsPerPixel(state.pixelLayout);
    width = pixels / state.mcuHeight;
    height = std::max<uint64_t>(pixels / plan.tileWidth, state.mcuHeight);
  }
  const auto wholeMcus = [](uint64_t side, uint32_t most, uint32_t mcuSide) {
    return static_cast<uint32_t>(std::min<uint64_t>(side, most)) / mcuSide * mcuSide;
  };
  plan.stripWidth = wholeMcus(width, plan.tileWidth, state.mcuWidth);
  plan.stripHeight = wholeMcus(height, plan.tileHeight, state.mcuHeight);
  if (plan.stripWidth == 0 || plan.stripHeight == 0) return ERR_AREA_LIMIT;
  // An area narrower than its tile must be one MCU row high, or the MCUs would not come in coding
  // order.
  if (plan.stripWidth < plan.tileWidth) plan.stripHeight = state.mcuHeight;

  plan.image = {0, 0, state.width, state.height};
  plan.tile = cellAt(0, 0, plan.tileWidth, plan.tileHeight, plan.image);
  if (plan.tile.width() > kLargestSide || plan.tile.height() > kLargestSide) return ERR_BAD_DIMENSIONS;
  enterTile(plan);
  return 0;
}

bool advanceArea(AreaPlan& plan) { return advanceCell(plan.area, plan.stripWidth, plan.stripHeight, plan.tile); }

bool advanceTile(AreaPlan& plan) {
  if (!advanceCell(plan.tile, plan.tileWidth, plan.tileHeight, plan.image)) return false;
  enterTile(plan);
  return true;
}

}  // namespace vexo::jpeg
