/*
 * Rebuilds a bitmap row by row into a second one. A caller describes the target, sets its palette
 * or colour order, allocates it if the rows are to be stored, and then gives convertRows the work
 * for one row. Each row is copied to a buffer, converted there, cleared behind its last pixel,
 * shown to the listener and then written.
 */
#include "color/bitmaps/rebuild.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "kernel/base/progress.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/pixels/rows.h"
#include "platform/row_layout.h"

namespace vexo::color {
namespace {

// What follows the last pixel would otherwise be left over from the source row.
void clearPadding(uint8_t* row, const BitmapDesc& bitmap) {
  const uint64_t pixelBits = uint64_t{1} * bitmap.width * bitmap.bitsPerPixel;
  uint8_t* end = row + pixelBits / 8;
  // Indices fill a byte from its top bit, deeper samples from its lowest. Five 1-bit pixels keep
  // the upper 5 bits of byte 0; three 12-bit pixels make 36 bits, so byte 4 keeps its lower 4.
  if (const auto used = static_cast<uint32_t>(pixelBits % 8); used != 0) {
    *end++ &= isPaletted(bitmap) ? UINT8_MAX << (8 - used) : UINT8_MAX >> (8 - used);
  }
  std::fill(end, row + bitmap.bytesPerLine, 0);
}

}  // namespace

int32_t describeLike(BitmapDesc& target, const BitmapDesc& source, int32_t bits) {
  const int32_t code = imgInitBitmapDesc(&target, sizeof target, source.width, source.height, bits);
  if (code != SUCCESS) return code;
  target.flags |= source.flags & BMF_REGION_NOCLIP;
  target.viewPerspective = source.viewPerspective;
  target.xResolution = source.xResolution;
  target.yResolution = source.yResolution;
  return SUCCESS;
}

int32_t allocateLike(BitmapDesc& target, const BitmapDesc& source) {
  return imgAllocateBitmap(&target, source.flags & BMF_DISK ? MEM_DISK : MEM_CONVENTIONAL);
}

int32_t convertRows(const SourceView& source, BitmapDesc& target, const RowWork& work, RowListener listener) {
  std::vector<uint8_t> row;
  if (const int32_t code = source.sizeRow(row, std::max(target.bitsPerPixel, 24)); code != SUCCESS) return code;
  RowReader reader(source.bitmap());
  std::optional<RowWriter> writer;
  if (isAllocated(&target)) writer.emplace(target);

  return Progress(target.height).run([&](uint32_t y) {
    const uint8_t* pixels = reader.read(y);
    if (!pixels) return reader.error();
    std::copy_n(pixels, source.bitmap().bytesPerLine, row.data());
    if (const int32_t code = work(row.data()); code != SUCCESS) return code;
    // Comes before the listener, so that it sees the same bytes that are stored.
    clearPadding(row.data(), target);
    const int32_t code = listener.callback ? listener.callback(&target, row.data(), 1, listener.userData) : SUCCESS;
    // A row that the listener refuses is not written, though the rows before it already are.
    return code == SUCCESS && writer ? writer->write(y, row.data()) : code;
  });
}

int32_t reportNoWork() {
  const Progress progress(1);
  std::ignore = progress.start();
  std::ignore = progress.finish();
  return SUCCESS;
}

}  // namespace vexo::color
