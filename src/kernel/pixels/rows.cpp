/*
 * Moves rows, parts of rows, columns and single pixels between packed buffers and a bitmap in any
 * storage. Each transfer is checked, turned into a byte address and handed to the storage kind of
 * the bitmap. Where the pixels lie flat in memory, the row and column calls work on them directly;
 * otherwise they read a row or pixel into a buffer, change it and write it back. copyPixels does
 * the bit-level work for all of these. RowReader and RowWriter hide the same choice from callers
 * that go through whole rows.
 */
#include "kernel/pixels/rows.h"

#include <algorithm>
#include <cstring>

#include "kernel/descriptor/dimensions.h"
#include "kernel/pixels/held_pixel.h"
#include "kernel/storage/storage.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

// Shared by the transfers below. With `bytes` at 0 it checks the place alone, which the run and
// column calls use before they touch anything.
int32_t checkTransfer(const BitmapDesc* bitmap, const void* buffer, uint32_t row, uint32_t column, uint32_t bytes) {
  if (!buffer) return ERR_INVALID_PARAMETER;
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  if (!isAllocated(bitmap) || !(bitmap->flags & (BMF_MEMORY | BMF_DISK))) return ERR_NO_MEMORY;
  return storage::holdsBytes(*bitmap, row, column, bytes) ? SUCCESS : ERR_INVALID_PARAMETER;
}

// Byte position of a pixel from the start of the data: with 100 bytes to a line, row 3 and column
// 17 at 1 bit give 300 + 2 = 302. It also notes the row in the descriptor's cache fields, so even
// a read changes those.
uint32_t address(const BitmapDesc& bitmap, uint32_t row, uint32_t column) {
  bitmap.rowCacheIndex = row;
  bitmap.rowCacheOffset = row * bitmap.bytesPerLine;
  return bitmap.rowCacheOffset + imgBytesForPixels(bitmap.bitsPerPixel, column);
}

// Null unless the row can be reached in place.
uint8_t* flatRow(const BitmapDesc& bitmap, uint32_t row) {
  uint8_t* pixels = flatPixels(bitmap);
  // A row past the end gives null as well. The caller then falls back to a buffered transfer,
  // whose check turns the row down.
  return pixels && int64_t{row} < bitmap.height ? pixels + row * bitmap.bytesPerLine : nullptr;
}

void mergeRuns(const BitmapDesc& bitmap, uint8_t* row, const uint8_t* pixels, int32_t columnOffset,
               std::span<const int32_t> runs) {
  const auto columnOf = [&](int64_t coordinate) {
    // Added in 64 bits, so that a large coordinate and offset cannot overflow before the cut. With
    // width 100 and offset -10 the pair [5, 30) becomes [0, 20).
    return static_cast<uint32_t>(std::clamp<int64_t>(coordinate + columnOffset, 0, bitmap.width));
  };
  // A last coordinate without a partner is ignored, and so is a pair that is empty or reversed
  // after the cut.
  for (size_t i = 0; i + 1 < runs.size(); i += 2) {
    const uint32_t start = columnOf(runs[i]);
    const uint32_t end = columnOf(runs[i + 1]);
    if (start < end) copyPixels(row, start, pixels, start, end - start, bitmap.bitsPerPixel);
  }
}

// From 1 to 7 bits into the source's first byte on, and so into one byte more than it writes.
void copyShifted(std::span<uint8_t> target, const uint8_t* source, uint32_t skippedBits) {
  // Each target byte is cut out of two source bytes: 0x12 0x34 with 4 bits skipped is 0x1234 >> 4,
  // whose low byte is 0x23. The extra byte read at the end holds the last of the wanted bits.
  for (uint8_t& byte : target) byte = static_cast<uint8_t>(loadBig<uint16_t>(source++) >> (8 - skippedBits));
}

int32_t putOnePixel(BitmapDesc& bitmap, uint32_t row, uint32_t column, const uint8_t* pixels, uint32_t index) {
  HeldPixel pixel(bitmap.bitsPerPixel, column);
  const bool sharesBytes = bitmap.bitsPerPixel % 8 != 0;
  // At depths of whole bytes the pixel replaces all it touches, so the read is saved.
  if (const int32_t code = sharesBytes ? pixel.read(bitmap, row) : SUCCESS; code != SUCCESS) return code;
  pixel.copyFrom(pixels, index);
  return pixel.write(bitmap, row);
}

}  // namespace

int32_t getWholeRow(const BitmapDesc& bitmap, uint8_t* buffer, uint32_t row) {
  return transferCode(imgGetBitmapRow(&bitmap, buffer, row, bitmap.bytesPerLine), bitmap.bytesPerLine);
}

int32_t putWholeRow(BitmapDesc& bitmap, const uint8_t* buffer, uint32_t row) {
  return transferCode(imgPutBitmapRow(&bitmap, buffer, row, bitmap.bytesPerLine), bitmap.bytesPerLine);
}

// Goes pixel by pixel until the target starts a byte, then in bulk, then singly for the rest. At 1
// bit, 20 pixels from column 0 to column 5 go as 3 single ones, 16 shifted by 3 bits and 1 single
// one. At 12 bits, rows whose columns never start a byte together are copied singly throughout.
void copyPixels(uint8_t* target, uint32_t targetColumn, const uint8_t* source, uint32_t sourceColumn, uint32_t count,
                uint32_t bitsPerPixel) {
  const auto startsByte = [bitsPerPixel](uint32_t column) { return column % 8 * bitsPerPixel % 8 == 0; };
  const auto bytesOf = [bitsPerPixel](uint32_t pixels) {
    return static_cast<size_t>(uint64_t{pixels} * bitsPerPixel / 8);
  };
  while (count > 0) {
    // Eight pixels fill whole bytes at any depth, so a bulk copy of such groups cannot touch a
    // neighbour's bits.
    uint32_t copied = bitsPerPixel % 8 == 0 ? count : count - count % 8;
    if (copied > 0 && startsByte(targetColumn) && startsByte(sourceColumn)) {
      std::memcpy(target + bytesOf(targetColumn), source + bytesOf(sourceColumn), bytesOf(copied));
    } else if (copied > 0 && startsByte(targetColumn) && bitsPerPixel < 8) {
      copyShifted({target + bytesOf(targetColumn), bytesOf(copied)}, source + bytesOf(sourceColumn),
                  sourceColumn % 8 * bitsPerPixel % 8);
    } else {
      setSample(target, targetColumn, bitsPerPixel, getSample(source, sourceColumn, bitsPerPixel));
      copied = 1;
    }
    targetColumn += copied;
    sourceColumn += copied;
    count -= copied;
  }
}

// Members are built in the order of their declaration, so the storage is already locked when
// flatPixels is asked. A flat bitmap needs no buffer.
RowReader::RowReader(const BitmapDesc& bitmap)
    : bitmap_(bitmap), lock_(bitmap), buffer_(flatPixels(bitmap) ? 0 : bitmap.bytesPerLine) {}

const uint8_t* RowReader::read(uint32_t row) {
  if (const uint8_t* pixels = flatRow(bitmap_, row)) return pixels;
  const int32_t code = getWholeRow(bitmap_, buffer_.data(), row);
  if (code == SUCCESS) return buffer_.data();
  // error_ is not reset by a later success, so it means something only right after a null.
  error_ = code;
  return nullptr;
}

// The buffer is made even for a flat bitmap, so start() has something to give for a row outside
// it; commit() then fails.
RowWriter::RowWriter(BitmapDesc& bitmap) : bitmap_(bitmap), lock_(bitmap), buffer_(bitmap.bytesPerLine) {}

uint8_t* RowWriter::start(uint32_t row) {
  row_ = row;
  uint8_t* pixels = flatRow(bitmap_, row);
  return pixels ? pixels : buffer_.data();
}

// Unlike start(), it fills the buffer with the stored row. After a null the row must not be
// committed, because the buffer may hold anything.
uint8_t* RowWriter::edit(uint32_t row) {
  uint8_t* pixels = start(row);
  const int32_t code = pixels == buffer_.data() ? getWholeRow(bitmap_, pixels, row) : SUCCESS;
  if (code == SUCCESS) return pixels;
  error_ = code;
  return nullptr;
}

// A flat row was changed in place, so there is nothing left to store.
int32_t RowWriter::commit() { return flatRow(bitmap_, row_) ? SUCCESS : write(row_, buffer_.data()); }

int32_t RowWriter::write(uint32_t row, const uint8_t* pixels) { return putWholeRow(bitmap_, pixels, row); }

int32_t WINAPI imgGetBitmapRowPart(const BitmapDesc* bitmap, uint8_t* buffer, uint32_t row, uint32_t column,
                                   uint32_t bytes) {
  if (const int32_t code = checkTransfer(bitmap, buffer, row, column, bytes); code != SUCCESS) return code;
  if (bytes == 0) return 0;
  return guarded([&] {
    return storage::kindOf(*bitmap).read(*bitmap, address(*bitmap, row, column), {buffer, bytes});
  });
}

int32_t WINAPI imgPutBitmapRowPart(BitmapDesc* bitmap, const uint8_t* buffer, uint32_t row, uint32_t column,
                                   uint32_t bytes) {
  if (const int32_t code = checkTransfer(bitmap, buffer, row, column, bytes); code != SUCCESS) return code;
  if (bytes == 0) return 0;
  return guarded([&] {
    return storage::kindOf(*bitmap).write(*bitmap, address(*bitmap, row, column), {buffer, bytes});
  });
}

int32_t WINAPI imgGetBitmapRow(const BitmapDesc* bitmap, uint8_t* buffer, uint32_t row, uint32_t bytes) {
  return imgGetBitmapRowPart(bitmap, buffer, row, 0, bytes);
}

int32_t WINAPI imgPutBitmapRow(BitmapDesc* bitmap, const uint8_t* buffer, uint32_t row, uint32_t bytes) {
  return imgPutBitmapRowPart(bitmap, buffer, row, 0, bytes);
}

int32_t WINAPI imgGetPixelBytes(const BitmapDesc* bitmap, uint8_t* out, uint32_t row, uint32_t column) {
  // Checked here already, as the depth is needed to work out the byte count before the transfer
  // makes its own check.
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  const uint32_t bytes = bytesHolding(bitmap->bitsPerPixel, column);
  return transferCode(imgGetBitmapRowPart(bitmap, out, row, column, bytes), bytes);
}

int32_t WINAPI imgPutRowInRuns(BitmapDesc* bitmap, const uint8_t* buffer, uint32_t row, int32_t columnOffset,
                               const int32_t* runs, uint32_t coordinates, uint8_t* work) {
  if (const int32_t code = checkTransfer(bitmap, buffer, row, 0, 0); code != SUCCESS) return code;
  // With no runs there is nothing to take, so a null `runs` is accepted here.
  if (coordinates == 0) return SUCCESS;
  if (!runs) return ERR_INVALID_PARAMETER;
  const StorageLock lock(*bitmap);
  if (uint8_t* pixels = flatRow(*bitmap, row)) {
    // A buffer that is the row itself already holds the result, and copyPixels must not be given
    // rows that overlap.
    if (pixels != buffer) mergeRuns(*bitmap, pixels, buffer, columnOffset, {runs, coordinates});
    return SUCCESS;
  }
  return guarded([&] {
    std::vector<uint8_t> own(work ? 0 : bitmap->bytesPerLine);
    uint8_t* pixels = work ? work : own.data();
    // The old row is read first so that the pixels outside the runs are kept.
    if (const int32_t code = getWholeRow(*bitmap, pixels, row); code != SUCCESS) return code;
    mergeRuns(*bitmap, pixels, buffer, columnOffset, {runs, coordinates});
    return putWholeRow(*bitmap, pixels, row);
  });
}

int32_t WINAPI imgPutColumnPixels(uint8_t* data, const uint8_t* pixels, uint32_t column, uint32_t rowCount,
                                  uint32_t bitsPerPixel, uint32_t stride, BOOL upward) {
  if (!data || !pixels) return ERR_INVALID_PARAMETER;
  if (!isValidDepth(static_cast<int32_t>(bitsPerPixel))) return ERR_INVALID_BITS;
  for (uint32_t i = 0; i < rowCount; ++i) {
    // Pixel i of the packed input goes to row i, or, upward with 4 rows, pixel 0 goes to row 3 and
    // pixel 3 to row 0.
    copyPixels(data + size_t{upward ? rowCount - 1 - i : i} * stride, column, pixels, i, 1, bitsPerPixel);
  }
  return SUCCESS;
}

int32_t WINAPI imgPutBitmapColumn(BitmapDesc* bitmap, const uint8_t* pixels, uint32_t column, uint32_t rowCount,
                                  BOOL upward) {
  // A count of 0 is checked as row 0; a plain rowCount - 1 would wrap around. Checking the last
  // row covers the rows before it.
  const uint32_t lastRow = std::max(rowCount, 1u) - 1;
  if (const int32_t code = checkTransfer(bitmap, pixels, lastRow, column, 0); code != SUCCESS) return code;
  const StorageLock lock(*bitmap);
  if (uint8_t* data = flatPixels(*bitmap)) {
    return imgPutColumnPixels(data, pixels, column, rowCount, bitmap->bitsPerPixel, bitmap->bytesPerLine, upward);
  }
  int32_t code = SUCCESS;
  // The first failure ends the loop, and rows already written stay changed.
  for (uint32_t i = 0; i < rowCount && code == SUCCESS; ++i) {
    code = putOnePixel(*bitmap, upward ? lastRow - i : i, column, pixels, i);
  }
  return code;
}

BOOL WINAPI imgInvertBitmap(BitmapDesc* bitmap) {
  return checkAllocated(bitmap) == SUCCESS && guarded(false, [&] {
           RowWriter rows(*bitmap);
           for (int32_t y = 0; y < bitmap->height; ++y) {
             uint8_t* row = rows.edit(y);
             if (!row) return false;
             // The whole line is inverted, padding included. If a later row fails, the rows before
             // it stay inverted.
             for (uint8_t& byte : std::span(row, bitmap->bytesPerLine)) byte = ~byte;
             if (rows.commit() != SUCCESS) return false;
           }
           return true;
         });
}

}  // namespace vexo
