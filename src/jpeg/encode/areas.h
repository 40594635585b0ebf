// How an image is cut into tiles, each a stream of its own, and a tile into the areas of single jpgWriteRows calls.
#pragma once

#include "jpeg/codec_state.h"

namespace vexo::jpeg {

// Tiles, and areas within a tile, go left to right and then down, and are cut at the edges. An area is whole rows of
// MCUs or a part of one, so the MCUs come in the order in which they are coded.
struct AreaPlan {
  Area image, tile, area;
  uint32_t tileWidth = 0, tileHeight = 0;
  uint32_t stripWidth = 0, stripHeight = 0;
};

// Plans for a state whose MCU size and pixel layout are settled, and stands at the first area.
int32_t jpgPlanAreas(const JpegCodecState& state, AreaPlan& plan);

// False when the tile, or the image, is finished.
bool advanceArea(AreaPlan& plan);
bool advanceTile(AreaPlan& plan);

}  // namespace vexo::jpeg
