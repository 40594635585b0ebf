/*
 * Builds test bitmaps in each kind of storage and moves their pixels in and out. A blank bitmap is
 * created first and then, for some stores, given its memory or moved to tiles; noise is written on
 * top through the same path as other pixels. Values are unpacked bit by bit from the stored rows,
 * with arithmetic of their own. Failures in these helpers throw, so a test cannot go on with a bad
 * bitmap.
 */
#include "support/bitmaps.h"

#include <random>
#include <stdexcept>
#include <string>

#include "kernel/bitmap/storage_kind.h"
#include "kernel/pixels/rows.h"
#include "kernel/storage/user_memory.h"
#include "platform/global_memory.h"
#include "platform/guard.h"

namespace vexo::test {
namespace {

constexpr uint32_t kRowsPerTile = 3;
constexpr uint32_t kDibHeaderBytes = sizeof(BITMAPINFOHEADER);

void require(int32_t code) {
  if (code != SUCCESS) throw std::runtime_error("A test bitmap failed with " + std::to_string(code));
}

uint32_t kindFor(Store store) {
  switch (store) {
    case Store::global:
    // Both start without pixel memory, which blankBitmap attaches afterwards. The tiled stores
    // take the default and are converted later.
    case Store::user: return MEM_USER;
    case Store::disk: return MEM_DISK;
    case Store::runs: return MEM_COMPRESSED;
    case Store::bands: return MEM_SUPER_COMPRESSED;
    default: return MEM_CONVENTIONAL;
  }
}

// As a packed DIB's block is adopted.
void attachGlobalBlock(BitmapDesc& bitmap) {
  bitmap.storageHandle = platform::allocateMovable(kDibHeaderBytes + bitmap.dataSize, platform::Fill::zero);
  // The pixels start after the room for the header, which stays zero.
  bitmap.alignOffset = kDibHeaderBytes;
  bitmap.flags = (bitmap.flags & ~BMF_USER_MEMORY) | BMF_GLOBAL;
}

void moveToTiles(BitmapDesc& bitmap, uint32_t memoryTiles) {
  ThreadSettings& settings = threadSettings();
  // The settings are copied before the changes below and put back even if require throws.
  const ScopeExit restore([&settings, saved = settings] { settings = saved; });
  settings.tileSize = 1;
  settings.copyStatusCallback = nullptr;
  // The two zeros belong to fields whose flags are not passed. With memoryTiles at UINT32_MAX the
  // tiles may all stay in memory; with 0 none may.
  require(imgChangeBitmapMemoryKind(&bitmap, MEM_TILED, kRowsPerTile * bitmap.bytesPerLine, 0, memoryTiles, 1, 0,
                                    STORAGE_KIND | STORAGE_TILE_BYTES | STORAGE_MEMORY_TILES | STORAGE_MAX_MAPPED));
}

// Where bit `bit` of pixel `x` lies. This shares nothing with the product's accessors.
struct BitPlace {
  size_t byte;
  uint8_t mask;
};

BitPlace placeOf(const BitmapDesc& bitmap, int x, int y, int bit) {
  const int bits = bitmap.bitsPerPixel;
  const bool highFirst = bits <= 8;
  // Up to 8 bits a pixel's top bit comes first: at 3 bits, bit 2 of pixel 1 is position 3, mask
  // 0x10. Above 8 bits the lowest comes first: at 12 bits, bit 0 of pixel 1 is position 12, which
  // is byte 1, mask 0x10.
  const size_t position = size_t{1} * x * bits + (highFirst ? bits - 1 - bit : bit);
  return {size_t{1} * y * bitmap.bytesPerLine + position / 8,
          static_cast<uint8_t>(highFirst ? 0x80 >> position % 8 : 1 << position % 8)};
}

void clearPadding(const BitmapDesc& bitmap, Bytes& rows) {
  const size_t usedBits = size_t{1} * bitmap.width * bitmap.bitsPerPixel;
  // With 45 one-bit pixels, 5 bits of the last used byte count, and 0xFF00 >> 5 cut to a byte is
  // 0xF8. When the pixels end on a byte boundary the mask is 0, which suits a byte that is all
  // padding.
  const uint8_t kept = bitmap.bitsPerPixel <= 8 ? 0xFF00 >> usedBits % 8 : (1 << usedBits % 8) - 1;
  for (size_t row = 0; row < rows.size(); row += bitmap.bytesPerLine) {
    for (size_t byte = usedBits / 8; byte < bitmap.bytesPerLine; ++byte) {
      rows[row + byte] &= byte == usedBits / 8 ? kept : 0;
    }
  }
}

}  // namespace

TestBitmap blankBitmap(int width, int height, int bits, Store store) {
  TestBitmap bitmap;
  require(imgCreateBitmap(bitmap.get(), sizeof(BitmapDesc), kindFor(store), width, height, bits,
                          bits == 12 ? PIXORDER_GRAY : PIXORDER_BGR, nullptr, PERSP_TOP_LEFT, nullptr, 0));
  if (store == Store::global) attachGlobalBlock(*bitmap);
  if (store == Store::residentTiles) moveToTiles(*bitmap, UINT32_MAX);
  if (store == Store::fileTiles) moveToTiles(*bitmap, 0);
  if (store == Store::user) {
    // The bitmap keeps a pointer into this vector, so the vector must not be resized afterwards.
    // Moving it keeps its buffer in place.
    bitmap.userMemory.resize(bitmap->dataSize);
    require(imgSetBitmapDataPointer(bitmap.get(), bitmap.userMemory.data(), bitmap->dataSize));
  }
  return bitmap;
}

TestBitmap noiseBitmap(int width, int height, int bits, Store store, uint32_t seed) {
  TestBitmap bitmap = blankBitmap(width, height, bits, store);
  // The same seed gives the same bytes on every platform, because the standard fixes this
  // generator's output.
  std::mt19937 random(seed);
  Bytes rows(size_t{bitmap->bytesPerLine} * height);
  for (uint8_t& byte : rows) byte = static_cast<uint8_t>(random());
  clearPadding(*bitmap, rows);
  setPixels(*bitmap, rows);
  return bitmap;
}

Bytes pixelsOf(const BitmapDesc& bitmap) {
  const StorageLock lock(bitmap);
  Bytes rows(size_t{bitmap.bytesPerLine} * bitmap.height);
  require(transferCode(imgGetBitmapRow(&bitmap, rows.data(), 0, rows.size()), rows.size()));
  clearPadding(bitmap, rows);
  return rows;
}

// The length of the span decides how much is written from row 0 on, so a shorter one leaves the
// later rows as they were.
void setPixels(BitmapDesc& bitmap, std::span<const uint8_t> rows) {
  const StorageLock lock(bitmap);
  require(transferCode(imgPutBitmapRow(&bitmap, rows.data(), 0, rows.size()), rows.size()));
}

std::vector<uint64_t> valuesOf(const BitmapDesc& bitmap) {
  const Bytes rows = pixelsOf(bitmap);
  std::vector<uint64_t> values(size_t{1} * bitmap.width * bitmap.height);
  for (size_t i = 0; i < values.size(); ++i) {
    for (int bit = 0; bit < bitmap.bitsPerPixel; ++bit) {
      const BitPlace place = placeOf(bitmap, i % bitmap.width, i / bitmap.width, bit);
      if (rows[place.byte] & place.mask) values[i] |= uint64_t{1} << bit;
    }
  }
  return values;
}

void setValues(BitmapDesc& bitmap, const std::vector<uint64_t>& values) {
  if (values.size() != size_t{1} * bitmap.width * bitmap.height) require(ERR_INVALID_PARAMETER);
  Bytes rows(size_t{bitmap.bytesPerLine} * bitmap.height);
  for (size_t i = 0; i < values.size(); ++i) {
    for (int bit = 0; bit < bitmap.bitsPerPixel; ++bit) {
      const BitPlace place = placeOf(bitmap, i % bitmap.width, i / bitmap.width, bit);
      // The rows start as zeros, so only set bits need writing; value bits above the depth are
      // ignored.
      if (values[i] >> bit & 1) rows[place.byte] |= place.mask;
    }
  }
  setPixels(bitmap, rows);
}

StatusLog::StatusLog(uint32_t stopAt, Of of)
    : install_(of == Of::status ? imgSetStatusCallback : imgSetCopyStatusCallback), stopAt_(stopAt) {
  install_(hear, reinterpret_cast<UserData>(this), nullptr, nullptr);
}

StatusLog::~StatusLog() { install_(nullptr, 0, nullptr, nullptr); }

int32_t WINAPI StatusLog::hear(uint32_t percent, UserData self) {
  auto& log = *reinterpret_cast<StatusLog*>(self);
  // Recorded before the answer is chosen, so the report that stops the work is in the log too.
  // With stopAt 50, a report of 49 continues and 50 stops.
  log.percents_.push_back(percent);
  return percent >= log.stopAt_ ? kStopped : SUCCESS;
}

}  // namespace vexo::test
