/*
 * Chooses where a bitmap's rows are kept and passes later work to the code for that place.
 * allocate() checks size, depth and kind, clears the storage fields and then has the chosen
 * storage set up. From then on the flags alone tell kindOf() which functions serve the bitmap, and
 * release() ends by clearing them again.
 */
#include "kernel/storage/storage.h"

#include <algorithm>
#include <cstring>

#include "kernel/descriptor/dimensions.h"
#include "kernel/storage/bands.h"
#include "kernel/storage/lock.h"
#include "kernel/storage/memory_policy.h"
#include "kernel/storage/run_rows.h"
#include "kernel/storage/tiles.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo::storage {
namespace {

constexpr uint32_t kRunsKind = MEM_COMPRESSED | MEM_NO_DISK;
// A combination that is not listed is refused, but suitedToDepth() first drops what the depth
// rules out.
constexpr uint32_t kAcceptedKinds[] = {
    MEM_CONVENTIONAL,
    MEM_USER,
    MEM_TILED,
    MEM_NO_TILED,
    MEM_CONVENTIONAL | MEM_NO_TILED,
    MEM_DISK,
    MEM_NO_DISK,
    kRunsKind,
    MEM_SUPER_COMPRESSED,
    MEM_SUPER_COMPRESSED | MEM_CONVENTIONAL,
    MEM_CONVENTIONAL | MEM_NO_TILED | MEM_NO_DISK,
};

// A depth that cannot be compressed gets whatever else was asked for.
uint32_t suitedToDepth(uint32_t kind, int32_t bits) {
  // At 1 bit, runs override whatever else was asked for. At 8 bits, MEM_COMPRESSED | MEM_NO_DISK
  // becomes plain MEM_NO_DISK.
  if (kind & MEM_COMPRESSED) kind = bits == 1 ? kRunsKind : kind & ~MEM_COMPRESSED;
  return bits == 1 || bits == 24 ? kind : kind & ~MEM_SUPER_COMPRESSED;
}

// Each kind that fails gives way to the next slower one.
int32_t allocateByPolicy(BitmapDesc& bitmap, uint32_t kind) {
  if (kind & MEM_DISK) return allocateDiskFile(bitmap);
  bool tiled = false;
  // Up to the tile size, mapped memory is tried first even for MEM_TILED, and the memory budget is
  // not worked out.
  if (bitmap.dataSize > policyTileSize()) {
    const MemoryBudget budget = memoryBudget();
    tiled = (kind & MEM_TILED) || bitmap.dataSize > std::min(budget.available, budget.maxConventional);
  }
  if (!tiled && allocateMapped(bitmap) == SUCCESS) return SUCCESS;
  if (!(kind & MEM_NO_TILED) && allocateTiles(bitmap) == SUCCESS) return SUCCESS;
  return kind & MEM_NO_DISK ? ERR_NO_MEMORY : allocateDiskFile(bitmap);
}

}  // namespace

const Kind& kindOf(const BitmapDesc& allocated) {
  // The order matters: run rows carry BMF_MEMORY too, so testing that flag first would take them
  // for flat memory.
  if (allocated.flags & BMF_COMPRESSED) return kRunRows;
  if (allocated.flags & BMF_TILED) return kTiles;
  if (allocated.flags & BMF_SUPER_COMPRESSED) return kBands;
  if (!(allocated.flags & BMF_MEMORY)) return kDiskFile;
  if (allocated.flags & BMF_USER_MEMORY) return kUserMemory;
  return allocated.flags & BMF_GLOBAL ? kGlobalBlock : kMappedMemory;
}

int32_t allocate(BitmapDesc& bitmap, uint32_t memoryKind) {
  const auto layout = imageLayout(bitmap.width, bitmap.height, bitmap.bitsPerPixel);
  if (!layout) return ERR_INVALID_PARAMETER;
  if (layout->size == 0) return ERR_ZERO_SIZE;
  if (!isValidDepth(bitmap.bitsPerPixel)) return ERR_INVALID_BITS;
  const uint32_t kind = suitedToDepth(memoryKind, bitmap.bitsPerPixel);
  if (std::ranges::count(kAcceptedKinds, kind) == 0) return ERR_INVALID_PARAMETER;

  bitmap.bytesPerLine = layout->stride;
  forget(bitmap);
  if (kind & MEM_COMPRESSED) return allocateRunRows(bitmap);
  if (kind & MEM_SUPER_COMPRESSED) return imgAllocSuperCompressed(&bitmap);
  if (kind != MEM_USER) return allocateByPolicy(bitmap, kind);
  // No memory is attached here: `data` stays null, and reads and writes return ERR_NOT_ALLOCATED
  // until it is set.
  bitmap.flags |= BMF_ALLOCATED | BMF_MEMORY | BMF_USER_MEMORY;
  return SUCCESS;
}

int32_t setHeight(BitmapDesc& bitmap, int32_t height) {
  if (height < 1 || !imageLayout(bitmap.width, height, bitmap.bitsPerPixel)) return ERR_INVALID_PARAMETER;
  return guarded([&] { return kindOf(bitmap).setHeight(bitmap, height); });
}

void release(BitmapDesc& bitmap) {
  // A locked global block is unpinned before it is freed. The flags are cleared last because
  // kindOf() needs them.
  imgUnlockBitmap(&bitmap);
  kindOf(bitmap).release(bitmap);
  forget(bitmap);
}

void forget(BitmapDesc& bitmap) {
  bitmap.flags &= ~kStorageFlags;
  bitmap.storageHandle = nullptr;
  bitmap.data = nullptr;
  bitmap.alignOffset = 0;
  // Follows the clearing of the flags, because adoptHeight() looks at them to decide whether to
  // compute dataSize.
  adoptHeight(bitmap, bitmap.height);
}

void adoptHeight(BitmapDesc& bitmap, int32_t height) {
  bitmap.height = height;
  bitmap.rowCacheIndex = bitmap.rowCacheOffset = 0;
  // For the compressed kinds dataSize is not the flat size, so it is left alone.
  if (!(bitmap.flags & (BMF_COMPRESSED | BMF_SUPER_COMPRESSED))) bitmap.dataSize = flatSize(bitmap, height);
}

bool holdsBytes(const BitmapDesc& bitmap, uint32_t row, uint32_t column, uint32_t bytes) {
  if (int64_t{row} >= bitmap.height || int64_t{column} >= bitmap.width || bytes > INT32_MAX) return false;
  // The bytes may run on into later rows. With 24 bits, a stride of 32 and 5 rows, row 4 from
  // column 2 holds 32 - 6 = 26 bytes, and row 3 from there holds 58.
  const uint64_t fromRowOn = uint64_t{bitmap.bytesPerLine} * (bitmap.height - row);
  return uint64_t{imgBytesForPixels(bitmap.bitsPerPixel, column)} + bytes <= fromRowOn;
}

// A caller's buffer may be the bitmap's own memory, so the copies allow overlap.
int32_t readMemory(const BitmapDesc& bitmap, uint32_t offset, std::span<uint8_t> bytes) {
  if (!bitmap.data) return ERR_NOT_ALLOCATED;
  std::memmove(bytes.data(), bitmap.data + offset, bytes.size());
  return static_cast<int32_t>(bytes.size());
}

int32_t writeMemory(BitmapDesc& bitmap, uint32_t offset, std::span<const uint8_t> bytes) {
  if (!bitmap.data) return ERR_NOT_ALLOCATED;
  std::memmove(bitmap.data + offset, bytes.data(), bytes.size());
  return static_cast<int32_t>(bytes.size());
}

}  // namespace vexo::storage
