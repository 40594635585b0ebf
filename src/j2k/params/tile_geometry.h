// The tiling of the reference grid, for a caller that drives the codestream object itself.
#pragma once

#include "j2k/geometry.h"
#include "j2k/params/database.h"

namespace vexo::j2k {

struct TileGeometry {
  Pair imageOffset;
  Pair tileSize;
  Pair tileOffset;
  bool reset = false;  // out: the tiling that was asked for would not do
};

// Enters the geometry in "SIZ", after giving up offsets that would leave a tile narrower than 32 samples.
void j2kSetTileGeometry(Pair imageSize, TileGeometry& geometry, J2kParamCluster& siz);

}  // namespace vexo::j2k
