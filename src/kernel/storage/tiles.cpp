/*
 * Keeps a bitmap's rows in equal tiles, of which only the last may be shorter. The bitmap's data
 * pointer holds a TileTable in place of pixels, so reads and writes turn an offset into a tile and
 * a position within it. They copy through the tile's mapping, or go to its file where none can be
 * had. Resident tiles come first in the table, and the mapped list names file tiles only;
 * creating, resizing and rearranging all keep to that.
 */
#include "kernel/storage/tiles.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "kernel/base/temp_files.h"
#include "kernel/storage/mapping.h"
#include "kernel/storage/memory_policy.h"
#include "kernel/storage/storage.h"
#include "platform/row_layout.h"

namespace vexo::storage {
namespace {

constexpr uint32_t kFewestRowsWorthHalving = 8;

// A resident tile has only a mapping. Any other has a file, and a mapping of it while it is in the mapped list.
struct Tile {
  platform::File file;
  Mapping mapping;
  // The length of the tile's rows, and so of its file or its resident mapping.
  uint32_t bytes = 0;
};

struct TileTable {
  std::vector<Tile> tiles;
  uint32_t rowsPerTile = 0;
  // Tiles below this index are resident, the rest have files.
  uint32_t memoryTiles = 0;
  // Limits the mapped file tiles; resident ones do not count.
  uint32_t maxMapped = 0;
  std::vector<uint32_t> mapped;  // oldest first
};

uint32_t tilesFor(int32_t height, uint32_t rowsPerTile) { return ceilDivide<uint32_t>(height, rowsPerTile); }

// The last tile gets the rows that remain: with 25 rows at 10 to a tile, tile 2 has min(10, 25 -
// 20) = 5. The subtraction is unsigned, so the tile must start below the height.
uint32_t imgGetTileBytes(const BitmapDesc& bitmap, const TileTable& table, uint32_t index, int32_t height) {
  return std::min(table.rowsPerTile, height - index * table.rowsPerTile) * bitmap.bytesPerLine;
}

bool imgMapTile(TileTable& table, uint32_t index) {
  Tile& tile = table.tiles[index];
  Mapping mapping(tile.bytes, tile.file.get());
  if (!mapping) return false;
  // Listed before the tile takes the mapping: if the list cannot grow, the exception leaves the
  // tile as it was.
  table.mapped.push_back(index);
  tile.mapping = std::move(mapping);
  return true;
}

// Leaves a resident tile alone, since it is not in the list and its mapping holds the only copy of
// its pixels.
void imgForgetMappedTile(TileTable& table, uint32_t index) {
  if (std::erase(table.mapped, index) > 0) table.tiles[index].mapping = {};
}

void imgUnmapOldestTile(TileTable& table) { imgForgetMappedTile(table, table.mapped.front()); }

// A tile that cannot be mapped is still reached through its file, so that is no failure.
void imgMapTiles(TileTable& table, uint32_t target) {
  while (table.mapped.size() > target) imgUnmapOldestTile(table);
  for (uint32_t index = table.memoryTiles; index < table.tiles.size() && table.mapped.size() < target; ++index) {
    if (!table.tiles[index].mapping && !imgMapTile(table, index)) return;
  }
}

// At the limit, or when mapping fails, the oldest view makes room and the loop tries again. It
// ends without a mapping once the list is empty, and the caller then uses the file.
Tile& mappedIfPossible(TileTable& table, uint32_t index) {
  Tile& tile = table.tiles[index];
  while (!tile.mapping) {
    if (table.mapped.size() < table.maxMapped && imgMapTile(table, index)) break;
    if (table.mapped.empty()) break;
    imgUnmapOldestTile(table);
  }
  return tile;
}

bool addResidentTile(TileTable& table, uint32_t bytes) {
  Mapping mapping(bytes);
  if (!mapping) return false;
  table.tiles.push_back({{}, std::move(mapping), bytes});
  ++table.memoryTiles;
  return true;
}

bool addFileTile(TileTable& table, uint32_t bytes) {
  platform::File file(imgCreateTempFile(bytes));
  if (!file) return false;
  table.tiles.push_back({std::move(file), {}, bytes});
  return true;
}

// The budget counts tiles, not bytes. If it is 4 and the third resident tile fails, the 2 left are
// added to maxMapped and all later tiles get files, which keeps the resident ones in front.
int32_t imgCreateTiles(const BitmapDesc& bitmap, TileTable& table, uint32_t memoryBudget) {
  for (uint32_t index = 0; index < tilesFor(bitmap.height, table.rowsPerTile); ++index) {
    const uint32_t bytes = imgGetTileBytes(bitmap, table, index, bitmap.height);
    if (memoryBudget > 0 && addResidentTile(table, bytes)) {
      --memoryBudget;
      continue;
    }
    // What page-file memory would not give is left for views of the files.
    table.maxMapped += std::exchange(memoryBudget, 0);
    if (!addFileTile(table, bytes)) return ERR_TEMP_FILE;
  }
  return SUCCESS;
}

int32_t moveTileToMemory(TileTable& table, uint32_t index) {
  Tile& tile = table.tiles[index];
  Mapping resident(tile.bytes);
  if (!resident) return ERR_NO_MEMORY;
  // The index must leave the list before the tile becomes resident, or a later unmapping of the
  // oldest would discard its pixels.
  imgForgetMappedTile(table, index);
  if (const int32_t code = readFileAt(tile.file.get(), 0, resident.view()); code != SUCCESS) return code;
  tile.mapping = std::move(resident);
  tile.file = {};
  return SUCCESS;
}

// The tile lets go of its memory only after the file has all its bytes, so a failure leaves it
// resident and whole.
int32_t imgMoveTileToFile(Tile& tile) {
  platform::File file(imgCreateTempFile(tile.bytes));
  if (!file || writeFileAt(file.get(), 0, tile.mapping.view()) != SUCCESS) return ERR_TEMP_FILE;
  tile.file = std::move(file);
  tile.mapping = {};
  return SUCCESS;
}

bool resizeTile(TileTable& table, uint32_t index, uint32_t bytes) {
  Tile& tile = table.tiles[index];
  if (bytes == tile.bytes) return true;
  // Windows will not shorten a file while a view of it is mapped. A resident tile keeps its
  // mapping here and has it resized below.
  imgForgetMappedTile(table, index);
  if (tile.file ? imgSetFileSize(tile.file.get(), bytes) != 0 : !imgResizeMapping(tile.mapping, bytes)) return false;
  tile.bytes = bytes;
  return true;
}

int32_t readTiles(const BitmapDesc& bitmap, uint32_t offset, std::span<uint8_t> bytes) {
  auto& table = tableOf<TileTable>(bitmap);
  // The first tile's size is the unit for all, as only the last may differ. With tiles of 1000
  // bytes, offset 2350 is byte 350 of tile 2.
  return forEachPiece(offset, bytes, table.tiles.front().bytes, [&](uint32_t index, uint32_t within, auto piece) {
    const Tile& tile = mappedIfPossible(table, index);
    if (!tile.mapping) return readFileAt(tile.file.get(), within, piece);
    std::copy_n(tile.mapping.view().data() + within, piece.size(), piece.data());
    return SUCCESS;
  });
}

int32_t writeTiles(BitmapDesc& bitmap, uint32_t offset, std::span<const uint8_t> bytes) {
  auto& table = tableOf<TileTable>(bitmap);
  return forEachPiece(offset, bytes, table.tiles.front().bytes, [&](uint32_t index, uint32_t within, auto piece) {
    const Tile& tile = mappedIfPossible(table, index);
    if (!tile.mapping) return writeFileAt(tile.file.get(), within, piece);
    std::copy_n(piece.data(), piece.size(), tile.mapping.view().data() + within);
    return SUCCESS;
  });
}

// When a new tile cannot be made the bitmap keeps those that could.
int32_t setTiledHeight(BitmapDesc& bitmap, int32_t height) {
  auto& table = tableOf<TileTable>(bitmap);
  const uint32_t count = tilesFor(height, table.rowsPerTile);
  // Reserving first means that running out of memory here changes nothing.
  table.tiles.reserve(count);
  const auto kept = std::min<uint32_t>(count, table.tiles.size());
  // The last kept tile may be cut or filled up. Going from 25 to 45 rows at 10 to a tile, tile 2
  // grows from 5 rows to 10, then tiles 3 and 4 are added with 10 and 5.
  if (!resizeTile(table, kept - 1, imgGetTileBytes(bitmap, table, kept - 1, height))) return ERR_NO_MEMORY;
  std::erase_if(table.mapped, [kept](uint32_t index) { return index >= kept; });
  table.tiles.resize(kept);
  table.memoryTiles = std::min(table.memoryTiles, kept);
  for (uint32_t index = kept; index < count; ++index) {
    if (addFileTile(table, imgGetTileBytes(bitmap, table, index, height))) continue;
    // The tiles before this one are full, so the height is a whole number of tiles: if tile 4
    // fails, 40 rows remain.
    adoptHeight(bitmap, static_cast<int32_t>(index * table.rowsPerTile));
    return ERR_TEMP_FILE;
  }
  adoptHeight(bitmap, height);
  return SUCCESS;
}

void releaseTiles(BitmapDesc& bitmap) { delete &tableOf<TileTable>(bitmap); }

}  // namespace

const Kind kTiles{readTiles, writeTiles, setTiledHeight, releaseTiles};

TileLayout plannedLayout(const BitmapDesc& bitmap, uint32_t tileSize) {
  // Rounds down to whole rows: 4096 bytes with rows of 1000 give 4 rows. A row longer than the
  // tile size still gets a tile.
  const uint32_t rows = std::max(tileSize / bitmap.bytesPerLine, 1u);
  const TilePlan plan =
      imgPlanTiles(tilesFor(bitmap.height, rows), rows * bitmap.bytesPerLine, memoryBudget().available);
  return {rows, plan.memoryTiles, plan.maxMapped, 0};
}

TileLayout layoutOf(const BitmapDesc& tiled) {
  const auto& table = tableOf<TileTable>(tiled);
  return {table.rowsPerTile, table.memoryTiles, table.maxMapped, static_cast<uint32_t>(table.mapped.size())};
}

uint32_t tileCountOf(const BitmapDesc& tiled) { return tableOf<TileTable>(tiled).tiles.size(); }

int32_t imgLayOutTiles(BitmapDesc& bitmap, const TileLayout& layout) {
  const uint32_t count = tilesFor(bitmap.height, layout.rowsPerTile);
  auto table = std::make_unique<TileTable>();
  table->rowsPerTile = layout.rowsPerTile;
  table->maxMapped = std::min(layout.maxMapped, count);
  // On failure the table frees the tiles already made, and the bitmap has not been touched.
  if (const int32_t code = imgCreateTiles(bitmap, *table, std::min(layout.memoryTiles, count)); code != SUCCESS) {
    return code;
  }
  imgMapTiles(*table, std::min(layout.mappedCount, table->maxMapped));
  // The bitmap owns the table from here on, until releaseTiles deletes it.
  bitmap.data = reinterpret_cast<uint8_t*>(table.release());
  bitmap.flags |= BMF_ALLOCATED | BMF_MEMORY | BMF_TILED;
  return SUCCESS;
}

// Where the memory is there and the tiles still fail, smaller ones may find room in the address space.
int32_t allocateTiles(BitmapDesc& bitmap) {
  const bool enoughMemory = memoryBudget().unused >= bitmap.dataSize;
  for (uint32_t tileSize = policyTileSize();; tileSize /= 2) {
    const int32_t code = imgLayOutTiles(bitmap, plannedLayout(bitmap, tileSize));
    // With rows of 1000 bytes, a size of 32000 is followed by 16000 and 8000, and 8000 is the last
    // try. The product is 64-bit so that long rows cannot wrap it.
    if (code == SUCCESS || !enoughMemory || tileSize <= uint64_t{kFewestRowsWorthHalving} * bitmap.bytesPerLine) {
      return code;
    }
  }
}

int32_t rearrangeTiles(BitmapDesc& tiled, const TileLayout& layout) {
  auto& table = tableOf<TileTable>(tiled);
  // The count moves one tile at a time, after each success, so a failure midway still leaves it
  // matching the tiles. The lowest file tile goes to memory first, and below, the highest resident
  // tile goes to a file first.
  for (; table.memoryTiles < layout.memoryTiles; ++table.memoryTiles) {
    if (const int32_t code = moveTileToMemory(table, table.memoryTiles); code != SUCCESS) return code;
  }
  for (; table.memoryTiles > layout.memoryTiles; --table.memoryTiles) {
    if (const int32_t code = imgMoveTileToFile(table.tiles[table.memoryTiles - 1]); code != SUCCESS) return code;
  }
  table.maxMapped = layout.maxMapped;
  imgMapTiles(table, std::min(layout.mappedCount, layout.maxMapped));
  return SUCCESS;
}

}  // namespace vexo::storage
