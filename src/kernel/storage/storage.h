// The one interface behind which every kind of storage stands. Private to the kernel.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/descriptor/descriptor.h"
#include "platform/file.h"

namespace vexo::storage {

inline constexpr uint32_t kStorageFlags = BMF_ALLOCATED | BMF_MEMORY | BMF_DISK | BMF_LOCKED | BMF_COMPRESSED |
                                          BMF_USER_MEMORY | BMF_GLOBAL | BMF_TILED | BMF_SUPER_COMPRESSED;

// Every kind shows the pixels as one array of padded rows. The callers have checked the arguments, and catch bad_alloc.
struct Kind {
  // These give the byte count or an error code.
  int32_t (*read)(const BitmapDesc& bitmap, uint32_t offset, std::span<uint8_t> bytes);
  int32_t (*write)(BitmapDesc& bitmap, uint32_t offset, std::span<const uint8_t> bytes);

  int32_t (*setHeight)(BitmapDesc& bitmap, int32_t height);
  void (*release)(BitmapDesc& bitmap);
};

extern const Kind kMappedMemory, kGlobalBlock, kUserMemory, kDiskFile, kTiles, kRunRows, kBands;

const Kind& kindOf(const BitmapDesc& allocated);

// Gives a descriptor zeroed pixels, forgetting any storage that it names. A bad argument leaves it as it was.
int32_t allocate(BitmapDesc& bitmap, uint32_t memoryKind);

// Checks the new height, and catches bad_alloc.
int32_t setHeight(BitmapDesc& bitmap, int32_t height);

// Frees the pixels and nothing else.
void release(BitmapDesc& bitmap);

// Makes a descriptor name no storage, without freeing any.
void forget(BitmapDesc& bitmap);

// What the kinds share.

int32_t allocateMapped(BitmapDesc& bitmap);
int32_t allocateDiskFile(BitmapDesc& bitmap);
uint32_t compressedBandBytes(const BitmapDesc& bitmap);

inline uint32_t flatSize(const BitmapDesc& bitmap, int32_t height) { return bitmap.bytesPerLine * height; }

// Records the height that the storage now has.
void adoptHeight(BitmapDesc& bitmap, int32_t height);

// Whether `bytes` bytes, from the one that holds a pixel, lie inside the rows.
bool holdsBytes(const BitmapDesc& bitmap, uint32_t row, uint32_t column, uint32_t bytes);

template <class Table>
Table& tableOf(const BitmapDesc& bitmap) {
  return *reinterpret_cast<Table*>(bitmap.data);
}

int32_t readMemory(const BitmapDesc& bitmap, uint32_t offset, std::span<uint8_t> bytes);
int32_t writeMemory(BitmapDesc& bitmap, uint32_t offset, std::span<const uint8_t> bytes);

// The kernel opens its own files, so it bypasses the thread's file callbacks. A short transfer is an error.
int32_t readFileAt(FileHandle file, uint32_t offset, std::span<uint8_t> bytes);
int32_t writeFileAt(FileHandle file, uint32_t offset, std::span<const uint8_t> bytes);

// Cuts a transfer where it crosses from one unit (a row, a tile, a band) into the next, and calls
// `transfer(unit, offsetInUnit, piece)` for each piece until one does not give SUCCESS.
template <class Byte, class Transfer>
int32_t forEachPiece(uint32_t offset, std::span<Byte> bytes, uint32_t unitBytes, Transfer&& transfer) {
  for (std::span<Byte> rest = bytes; !rest.empty();) {
    const uint32_t within = offset % unitBytes;
    const size_t count = rest.size() < unitBytes - within ? rest.size() : unitBytes - within;
    if (const int32_t code = transfer(offset / unitBytes, within, rest.first(count)); code != SUCCESS) return code;
    offset += count;
    rest = rest.subspan(count);
  }
  return static_cast<int32_t>(bytes.size());
}

}  // namespace vexo::storage
