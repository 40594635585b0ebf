// Rows in tiles: the first ones resident in page-file memory, the others in temporary files of which a few are mapped.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo::storage {

struct TileLayout {
  uint32_t rowsPerTile;
  uint32_t memoryTiles;
  uint32_t maxMapped;
  uint32_t mappedCount;
};

// What the thread's memory policy makes of tiles of at most `tileSize` bytes, or of one row where that is more.
TileLayout plannedLayout(const BitmapDesc& bitmap, uint32_t tileSize);

TileLayout layoutOf(const BitmapDesc& tiled);
uint32_t tileCountOf(const BitmapDesc& tiled);

// Allocates by the policy, and by a given layout.
int32_t allocateTiles(BitmapDesc& bitmap);
int32_t imgLayOutTiles(BitmapDesc& bitmap, const TileLayout& layout);

// Moves tiles between memory and files. Their size stays.
int32_t rearrangeTiles(BitmapDesc& tiled, const TileLayout& layout);

}  // namespace vexo::storage
