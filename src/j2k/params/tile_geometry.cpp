/*
 * Moves a tile offset that lies beyond the image offset to zero, then gives up all offsets if the
 * first tile, or the remainder of the image size over the tile size, is under 32 samples on either
 * axis, and stores the result in the cluster.
 */
#include "j2k/params/tile_geometry.h"

#include <algorithm>

namespace vexo::j2k {
namespace {

constexpr Coord kMinTileSide = 32;

bool tooSmall(Pair size) { return std::min(size.v, size.h) < kMinTileSide; }

void dropOffsets(TileGeometry& geometry) {
  geometry.imageOffset = geometry.tileOffset = {};
  geometry.tileSize = {std::max(geometry.tileSize.v, kMinTileSide), std::max(geometry.tileSize.h, kMinTileSide)};
}

}  // namespace

void j2kSetTileGeometry(Pair imageSize, TileGeometry& geometry, J2kParamCluster& siz) {
  Pair firstTile;
  for (Coord Pair::*axis : {&Pair::v, &Pair::h}) {
    if (geometry.tileOffset.*axis > geometry.imageOffset.*axis) geometry.tileOffset.*axis = 0;
    // With a tile size of 100, an image offset of 80 and a tile offset of 0, the first tile keeps
    // 20 samples, which is too few.
    firstTile.*axis = geometry.tileSize.*axis - geometry.imageOffset.*axis + geometry.tileOffset.*axis;
  }
  geometry.reset |= tooSmall(firstTile);
  if (tooSmall(firstTile) || tooSmall({imageSize.v % geometry.tileSize.v, imageSize.h % geometry.tileSize.h})) {
    dropOffsets(geometry);
  }
  j2kParamSetPair(siz, "XYOsiz", 0, geometry.imageOffset);
  j2kParamSetPair(siz, "XYTsiz", 0, geometry.tileSize);
  j2kParamSetPair(siz, "XYTOsiz", 0, geometry.tileOffset);
}

}  // namespace vexo::j2k
