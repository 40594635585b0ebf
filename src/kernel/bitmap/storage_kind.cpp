/*
 * Reports how a bitmap's pixels are stored and moves them to another kind of storage in place. A
 * move allocates new storage under a second descriptor, copies the pixels, and only then releases
 * the old storage, so a failed move leaves the bitmap as it was. A tiled bitmap whose rows per
 * tile stay the same is rearranged without such a copy.
 */
#include "kernel/bitmap/storage_kind.h"

#include <algorithm>

#include "kernel/bitmap/clone.h"
#include "kernel/pixels/runs.h"
#include "kernel/storage/memory_policy.h"
#include "kernel/storage/storage.h"
#include "kernel/storage/tiles.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

using storage::TileLayout;

constexpr uint32_t kCompressionFlags = BMF_COMPRESSED | BMF_SUPER_COMPRESSED;

// The arguments of a change. A value counts only if its bit is set in the mask; the others are
// ignored.
struct KindChange {
  uint32_t tileBytes;
  uint32_t tileCount;
  uint32_t memoryTiles;
  uint32_t maxMapped;
  uint32_t mappedCount;
  uint32_t mask;

  bool gives(uint32_t value) const { return (mask & value) != 0; }

  // Leaves rowsPerTile alone, because that depends on the bitmap's row size; layoutAfter sets it.
  TileLayout appliedTo(TileLayout layout) const {
    if (gives(STORAGE_MEMORY_TILES)) layout.memoryTiles = memoryTiles;
    if (gives(STORAGE_MAX_MAPPED)) layout.maxMapped = maxMapped;
    if (gives(STORAGE_MAPPED_COUNT)) layout.mappedCount = mappedCount;
    return layout;
  }
};

// The order matters, since a bitmap may carry several flags: compression outranks tiles, and tiles
// outrank plain memory. Disk is what remains when no other flag is set.
uint32_t reportedKind(const BitmapDesc& bitmap) {
  if (bitmap.flags & BMF_COMPRESSED) return MEM_COMPRESSED;
  if (bitmap.flags & BMF_SUPER_COMPRESSED) return MEM_SUPER_COMPRESSED;
  if (bitmap.flags & BMF_TILED) return MEM_TILED;
  return bitmap.flags & BMF_MEMORY ? MEM_CONVENTIONAL : MEM_DISK;
}

// Only the storage changes hands: the descriptor that `allocate` fills shares all else with the bitmap.
template <class Allocate>
int32_t moveToStorage(BitmapDesc& bitmap, Allocate allocate) {
  BitmapDesc moved = bitmap;
  // The copy has to let go of the storage without freeing it, because the pixels are still read
  // from there below.
  storage::forget(moved);
  // Nothing is released on this path, so `allocate` must clean up after itself when it fails.
  if (const int32_t code = guarded([&] { return allocate(moved); }); code != SUCCESS) return code;
  const int32_t code = geoCopyBitmapPixels(&moved, &bitmap);
  // Exactly one of the two storages goes: the old one after success, the new one after failure. It
  // must happen before the assignment, which overwrites the only record of the old storage.
  storage::release(code == SUCCESS ? bitmap : moved);
  if (code == SUCCESS) bitmap = moved;
  return code;
}

int32_t moveToKind(BitmapDesc& bitmap, uint32_t kind) {
  return moveToStorage(bitmap, [kind](BitmapDesc& moved) { return storage::allocate(moved, kind); });
}

// What the change leaves open is as it is now, or as the memory policy has it for a bitmap that is not yet tiled.
TileLayout layoutAfter(const BitmapDesc& bitmap, const KindChange& change) {
  uint32_t tileSize = storage::policyTileSize();
  // A size in bytes wins over a tile count if both are given.
  if (change.gives(STORAGE_TILE_BYTES)) {
    tileSize = change.tileBytes;
  } else if (change.gives(STORAGE_TILE_COUNT)) {
    // Rounded up so that the tiles hold all rows: 1000 rows in 3 tiles make 334 rows each, and
    // with 512 bytes per row a tile of 171008 bytes.
    tileSize = ceilDivide<uint32_t>(bitmap.height, change.tileCount) * bitmap.bytesPerLine;
  }
  const TileLayout planned = storage::plannedLayout(bitmap, tileSize);
  TileLayout layout = bitmap.flags & BMF_TILED ? storage::layoutOf(bitmap) : planned;
  // Taken from the plan even for a tiled bitmap, whose present layout knows nothing of the
  // requested tile size.
  layout.rowsPerTile = planned.rowsPerTile;
  return change.appliedTo(layout);
}

int32_t moveToTiles(BitmapDesc& bitmap, const KindChange& change) {
  // A bitmap smaller than one tile of the policy's size goes to conventional memory instead.
  if (storage::flatSize(bitmap, bitmap.height) < storage::policyTileSize()) return moveToKind(bitmap, MEM_CONVENTIONAL);
  // layoutAfter divides by this count.
  if (change.gives(STORAGE_TILE_COUNT) && change.tileCount == 0) return ERR_NOT_ALLOCATED;
  const TileLayout layout = layoutAfter(bitmap, change);
  return moveToStorage(bitmap, [&](BitmapDesc& moved) { return storage::imgLayOutTiles(moved, layout); });
}

int32_t changeTiles(BitmapDesc& bitmap, const KindChange& change) {
  TileLayout layout = change.appliedTo(storage::layoutOf(bitmap));
  // Compared in whole rows: 1000 bytes with 512 bytes per row mean 2 rows, so a bitmap that
  // already has 2 rows per tile is not moved. Any other number puts rows into different tiles,
  // which takes a full copy.
  if (change.gives(STORAGE_TILE_BYTES) && ceilDivide(change.tileBytes, bitmap.bytesPerLine) != layout.rowsPerTile) {
    return moveToTiles(bitmap, change);
  }
  const uint32_t count = storage::tileCountOf(bitmap);
  layout.memoryTiles = std::min(layout.memoryTiles, count);
  // Only tiles outside memory can need mapping: of 10 tiles with 8 in memory, at most 2 do, even
  // if 5 were asked for.
  if (change.gives(STORAGE_MAX_MAPPED)) layout.maxMapped = std::min(layout.maxMapped, count - layout.memoryTiles);
  return guarded([&] { return storage::rearrangeTiles(bitmap, layout); });
}

uint32_t storedRunBytes(const BitmapDesc& bitmap) {
  uint32_t bytes = 0;
  for (int32_t row = 0; row < bitmap.height; ++row) bytes += storedRuns(bitmap, row).size_bytes();
  return bytes;
}

}  // namespace

int32_t WINAPI imgGetBitmapStorageInfo(const BitmapDesc* bitmap, uint32_t* kind, uint32_t* tileBytes,
                                       uint32_t* tileCount, uint32_t* memoryTiles, uint32_t* maxMapped,
                                       uint32_t* mappedCount) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if (!kind) return ERR_INVALID_PARAMETER;
  *kind = reportedKind(*bitmap);
  // For the other kinds the remaining outputs are left unwritten.
  if (*kind != MEM_TILED) return SUCCESS;
  const TileLayout layout = storage::layoutOf(*bitmap);
  if (tileBytes) *tileBytes = layout.rowsPerTile * bitmap->bytesPerLine;
  if (tileCount) *tileCount = storage::tileCountOf(*bitmap);
  if (memoryTiles) *memoryTiles = layout.memoryTiles;
  if (maxMapped) *maxMapped = layout.maxMapped;
  if (mappedCount) *mappedCount = layout.mappedCount;
  return SUCCESS;
}

int32_t WINAPI imgChangeBitmapMemoryKind(BitmapDesc* bitmap, uint32_t memoryKind, uint32_t tileBytes,
                                         uint32_t tileCount, uint32_t memoryTiles, uint32_t maxMapped,
                                         uint32_t mappedCount, uint32_t mask) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NULL_BITMAP); code != SUCCESS) return code;
  if (!isAllocated(bitmap)) return ERR_NOT_ALLOCATED;
  const KindChange change{tileBytes, tileCount, memoryTiles, maxMapped, mappedCount, mask};
  const uint32_t current = reportedKind(*bitmap);
  // With no kind in the mask, or the present one, only a tiled bitmap has anything to adjust; for
  // the rest the call succeeds without effect.
  if (change.gives(STORAGE_KIND) && memoryKind != current) {
    return memoryKind == MEM_TILED ? moveToTiles(*bitmap, change) : moveToKind(*bitmap, memoryKind);
  }
  return current == MEM_TILED ? changeTiles(*bitmap, change) : SUCCESS;
}

int32_t WINAPI imgUpdateDataSize(BitmapDesc* bitmap) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if ((bitmap->flags & kCompressionFlags) && !bitmap->data) return ERR_NOT_ALLOCATED;
  // Compressed sizes are counted from what is stored, the others computed from the geometry. The
  // field holds the size as of this call.
  switch (reportedKind(*bitmap)) {
    case MEM_COMPRESSED: bitmap->dataSize = storedRunBytes(*bitmap); break;
    case MEM_SUPER_COMPRESSED: bitmap->dataSize = storage::compressedBandBytes(*bitmap); break;
    default: bitmap->dataSize = storage::flatSize(*bitmap, bitmap->height);
  }
  return SUCCESS;
}

int32_t WINAPI imgSetBitmapCompression(BitmapDesc* bitmap, uint32_t mode) {
  // Both tables are indexed by the mode, so their order must follow the STORE_ values; the check
  // against STORE_BANDS keeps the index inside them.
  constexpr uint32_t kFlagsOfMode[] = {0, BMF_COMPRESSED, BMF_SUPER_COMPRESSED};
  constexpr uint32_t kKindOfMode[] = {MEM_CONVENTIONAL, MEM_COMPRESSED | MEM_CONVENTIONAL, MEM_SUPER_COMPRESSED};
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if (mode > STORE_BANDS) return ERR_INVALID_PARAMETER;
  // Only compression is compared. Asking for plain storage leaves an uncompressed bitmap on disk
  // or in tiles where it is.
  if ((bitmap->flags & kCompressionFlags) == kFlagsOfMode[mode]) return SUCCESS;
  if (const int32_t code = moveToKind(*bitmap, kKindOfMode[mode]); code != SUCCESS) return code;
  // Tests the flags after the move, so it applies to the new storage.
  if (bitmap->flags & BMF_COMPRESSED) imgCompactRunPool(bitmap);
  return SUCCESS;
}

int32_t WINAPI imgToggleBitmapCompression(BitmapDesc* bitmap) {
  if (!isAllocated(bitmap) || bitmap->bitsPerPixel != 1) return ERR_NOT_ALLOCATED;
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  if (bitmap->flags & BMF_SIGNED) return ERR_SIGNED_DATA;
  // Either compression turns into plain storage, and plain turns into runs; banded storage is
  // never the result.
  return imgSetBitmapCompression(bitmap, bitmap->flags & kCompressionFlags ? STORE_PLAIN : STORE_RUNS);
}

int32_t WINAPI imgCopyBitmapCompressed(BitmapDesc* destination, const BitmapDesc* source, uint32_t structSize,
                                       int32_t runLength, int32_t banded) {
  if (!destination) return ERR_NOT_ALLOCATED;
  if (const int32_t code = checkAllocated(source); code != SUCCESS) return code;
  if (destination == source) return ERR_INVALID_PARAMETER;
  // A clone takes its kind of storage from its source's flags.
  BitmapDesc model = *source;
  // Cleared so that the arguments alone decide on compression. BMF_DISK stays, so an uncompressed
  // copy of a disk bitmap is asked for on disk too.
  model.flags &= ~kCompressionFlags;
  // Only the lowest bit of each argument counts, so 2 means no. If both are set, kindLike picks
  // runs.
  if (runLength & 1) model.flags |= BMF_COMPRESSED;
  if (banded & 1) model.flags |= BMF_SUPER_COMPRESSED;
  // The copy shares the source's palette, region and overlays, so only its storage may be freed on
  // failure.
  OwnedBitmap copy(CLONE_ALLOCATE);
  int32_t code =
      geoCloneBitmapDesc(copy.get(), &model, structSize, model.width, model.height, model.bitsPerPixel, CLONE_ALLOCATE);
  // Reads from the source itself, since the flags in `model` no longer describe how its pixels are
  // stored.
  if (code == SUCCESS) code = geoCopyBitmapPixels(copy.get(), source);
  if (code == SUCCESS) *destination = copy.release();
  return code;
}

}  // namespace vexo
