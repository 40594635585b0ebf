/*
 * Presents a 1-bit bitmap as packed rows while its pixels are kept as runs. An access is cut into
 * pieces, each within one row, and each piece is turned into a range of pixels. A write rebuilds
 * the whole row in the scratch list before storeRuns() copies it into the pool. `data` points to a
 * RunTable here, not to pixels.
 */
#include "kernel/storage/run_rows.h"

#include <algorithm>
#include <memory>

namespace vexo::storage {
namespace {

// The pixels that a piece of a packed row covers. Padding covers none.
struct Stretch {
  uint32_t column;
  uint32_t count;
};

// With a width of 20 in rows of 4 bytes, bytes 2 and 3 give column 16 and 4 pixels, while byte 3
// alone gives none.
Stretch stretchOf(const BitmapDesc& bitmap, uint32_t firstByte, size_t bytes) {
  const auto columnAt = [&](uint64_t byte) {
    return static_cast<uint32_t>(std::min<uint64_t>(8 * byte, bitmap.width));
  };
  return {columnAt(firstByte), columnAt(firstByte + bytes) - columnAt(firstByte)};
}

int32_t readRunRows(const BitmapDesc& bitmap, uint32_t offset, std::span<uint8_t> bytes) {
  // Padding gets no pixels from expandRuns(), so it has to be zeroed here.
  std::ranges::fill(bytes, 0);
  return forEachPiece(offset, bytes, bitmap.bytesPerLine, [&](uint32_t row, uint32_t within, auto piece) {
    const Stretch stretch = stretchOf(bitmap, within, piece.size());
    expandRuns(tableOf<RunTable>(bitmap).runsOf(row), stretch.column, stretch.count, piece.data(), 0);
    return SUCCESS;
  });
}

int32_t writeRunRows(BitmapDesc& bitmap, uint32_t offset, std::span<const uint8_t> bytes) {
  return forEachPiece(offset, bytes, bitmap.bytesPerLine, [&](uint32_t row, uint32_t within, auto piece) {
    const Stretch stretch = stretchOf(bitmap, within, piece.size());
    return spliceRuns(bitmap, row, stretch.column, stretch.count,
                      [&](RunList& list) { appendBits(list, piece.data(), 0, stretch.count); });
  });
}

int32_t setHeightOfRunRows(BitmapDesc& bitmap, int32_t height) {
  auto& table = tableOf<RunTable>(bitmap);
  // Does nothing when the bitmap grows. The rows added then have no block and read as 0 pixels.
  for (int32_t row = height; row < bitmap.height; ++row) table.pool.free(table.rows[row].block);
  table.rows.resize(height);
  adoptHeight(bitmap, height);
  return SUCCESS;
}

void releaseRunRows(BitmapDesc& bitmap) { delete &tableOf<RunTable>(bitmap); }

}  // namespace

const Kind kRunRows{readRunRows, writeRunRows, setHeightOfRunRows, releaseRunRows};

int32_t allocateRunRows(BitmapDesc& bitmap) {
  // dataSize still means the flat image here; storeRuns() later sets it to the size of the pool.
  RunPool pool(bitmap.dataSize);
  if (!pool) return ERR_NO_MEMORY;
  bitmap.data = reinterpret_cast<uint8_t*>(new RunTable{std::move(pool), std::vector<RunTable::Row>(bitmap.height)});
  bitmap.flags |= BMF_ALLOCATED | BMF_MEMORY | BMF_COMPRESSED;
  return SUCCESS;
}

int32_t storeRuns(BitmapDesc& bitmap, uint32_t row, RunSpan runs) {
  auto& table = tableOf<RunTable>(bitmap);
  if (runs.size_bytes() > INT32_MAX) return ERR_NO_MEMORY;
  const RunPool::Offset block = table.pool.replace(table.rows[row].block, runs.size_bytes());
  if (block == RunPool::kNoBlock) return ERR_NO_MEMORY;
  // The address has to be taken after replace(), which can move the pool.
  std::ranges::copy(runs, table.pool.runsIn(block));
  table.rows[row] = {block, static_cast<uint32_t>(runs.size())};
  bitmap.dataSize = table.pool.size();
  return SUCCESS;
}

}  // namespace vexo::storage
