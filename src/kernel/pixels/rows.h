// Rows and columns of a bitmap in any storage, in its own pixel format and stored order.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/storage/lock.h"

namespace vexo {

// These start at the byte that holds the column and may run on into later rows, but not past the last. They give the
// byte count. A bitmap in a global block must be locked.
int32_t WINAPI imgGetBitmapRow(const BitmapDesc* bitmap, uint8_t* buffer, uint32_t row, uint32_t bytes);
int32_t WINAPI imgPutBitmapRow(BitmapDesc* bitmap, const uint8_t* buffer, uint32_t row, uint32_t bytes);
int32_t WINAPI imgGetBitmapRowPart(const BitmapDesc* bitmap, uint8_t* buffer, uint32_t row, uint32_t column,
                                   uint32_t bytes);
int32_t WINAPI imgPutBitmapRowPart(BitmapDesc* bitmap, const uint8_t* buffer, uint32_t row, uint32_t column,
                                   uint32_t bytes);

// The result of one of those as a result code. Compressed bands report a failure as a short count.
inline int32_t transferCode(int32_t result, uint32_t bytes) {
  if (result < 0) return result;
  return static_cast<uint32_t>(result) == bytes ? SUCCESS : ERR_NO_MEMORY;
}

// One whole row, `bytesPerLine` bytes, as a result code.
int32_t getWholeRow(const BitmapDesc& bitmap, uint8_t* buffer, uint32_t row);
int32_t putWholeRow(BitmapDesc& bitmap, const uint8_t* buffer, uint32_t row);

// Copies the bytes, eight at most, that one pixel has bits in.
int32_t WINAPI imgGetPixelBytes(const BitmapDesc* bitmap, uint8_t* out, uint32_t row, uint32_t column);

// Takes from a whole row in `buffer` only the pixels inside the runs: `coordinates` numbers that are pairs
// [start, end), each moved by `columnOffset` and cut to the row. `work` is null or has room for a row.
int32_t WINAPI imgPutRowInRuns(BitmapDesc* bitmap, const uint8_t* buffer, uint32_t row, int32_t columnOffset,
                               const int32_t* runs, uint32_t coordinates, uint8_t* work);

// These write packed pixels into one column, one to a row: from row 0 down, or upward from row rowCount - 1.
int32_t WINAPI imgPutColumnPixels(uint8_t* data, const uint8_t* pixels, uint32_t column, uint32_t rowCount,
                                  uint32_t bitsPerPixel, uint32_t stride, BOOL upward);
int32_t WINAPI imgPutBitmapColumn(BitmapDesc* bitmap, const uint8_t* pixels, uint32_t column, uint32_t rowCount,
                                  BOOL upward);

// Inverts every byte of every row.
BOOL WINAPI imgInvertBitmap(BitmapDesc* bitmap);

// Copies `count` packed pixels between rows that do not overlap, and leaves their neighbours' bits alone.
void copyPixels(uint8_t* target, uint32_t targetColumn, const uint8_t* source, uint32_t sourceColumn, uint32_t count,
                uint32_t bitsPerPixel);

// Whole rows of an allocated bitmap: in place where it is flat, through a buffer otherwise. Like its twin below, it
// locks the storage for its lifetime and may throw std::bad_alloc when it is made.
class RowReader {
 public:
  explicit RowReader(const BitmapDesc& bitmap);

  // Valid until the next call. Null on failure, and error() then tells why.
  const uint8_t* read(uint32_t row);
  int32_t error() const { return error_; }

 private:
  const BitmapDesc& bitmap_;
  StorageLock lock_;
  std::vector<uint8_t> buffer_;
  int32_t error_ = SUCCESS;
};

class RowWriter {
 public:
  explicit RowWriter(BitmapDesc& bitmap);

  // Where to make a row anew. It is never null, and holds anything.
  uint8_t* start(uint32_t row);

  // The row as it is, to be changed. Null on failure, and error() then tells why.
  uint8_t* edit(uint32_t row);
  int32_t error() const { return error_; }

  // Stores the row that was last started or edited.
  [[nodiscard]] int32_t commit();

  // Stores a row that was made elsewhere.
  [[nodiscard]] int32_t write(uint32_t row, const uint8_t* pixels);

 private:
  BitmapDesc& bitmap_;
  StorageLock lock_;
  std::vector<uint8_t> buffer_;
  uint32_t row_ = 0;
  int32_t error_ = SUCCESS;
};

}  // namespace vexo
