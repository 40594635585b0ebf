// Comments and tiling, for a caller that drives the codestream object itself.
#pragma once

#include <cstdint>
#include <span>

#include "j2k/codestream/codestream.h"

namespace vexo::j2k {

struct TileGeometry {
  Pair imageOffset;
  Pair tileSize;
  Pair tileOffset;
  bool reset = false;  // out: the tiling that was asked for would not do
};

// Appends those that are not empty, the bytes first.
void j2kAddComments(J2kCodestream& codestream, std::span<const uint8_t> bytes, std::span<const uint8_t> text);

// Enters the geometry in "SIZ", after giving up offsets that would leave a tile narrower than 32 samples.
void j2kSetTileGeometry(Pair imageSize, TileGeometry& geometry, J2kParamCluster& siz);

}  // namespace vexo::j2k
