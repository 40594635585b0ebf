// Which row of the caller's frame each row of a stream is.
#pragma once

#include <cstdint>
#include <vector>

#include "jpeg/buffer_codec.h"

namespace vexo::jpeg {

template <class Byte>
struct FrameRows {
  Byte* pixels = nullptr;
  size_t stride = 0;
  uint32_t height = 0;
  bool reversed = false;

  // Counted from the top of the image. Null below the frame.
  Byte* row(uint32_t y) const { return y < height ? pixels + stride * (reversed ? height - 1 - y : y) : nullptr; }
};

// One pointer for each of `count` coded rows: `frameRow` gives that of a row counted from the top of the image.
template <class FrameRow>
auto jpgSetupRowPointers(uint32_t count, uint32_t rowMode, FrameRow frameRow) {
  const uint32_t evenRows = (count + 1) / 2;
  std::vector<decltype(frameRow(0))> rows(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (rowMode & FLT_ROWS_BOTH_FIELDS) {
      rows[i] = frameRow(i < evenRows ? 2 * i : 2 * (i - evenRows) + 1);
    } else if (rowMode & FLT_ROWS_EVERY_SECOND) {
      rows[i] = frameRow(2 * i + (rowMode & FLT_ROWS_FROM_SECOND ? 1 : 0));
    } else {
      rows[i] = frameRow(i);
    }
  }
  return rows;
}

}  // namespace vexo::jpeg
