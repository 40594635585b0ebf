// The block move under every quarter turn. Private to the folder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexo::geometry {

// Rows that follow each other at a fixed distance, upward or downward in memory.
template <class Byte>
struct RowRange {
  Byte* first;
  ptrdiff_t stride;

  Byte* operator[](uint32_t row) const { return first + stride * static_cast<ptrdiff_t>(row); }

  // The first `count` rows, at least one, from the last to the first if `reversed`.
  RowRange inOrder(uint32_t count, bool reversed) const {
    return reversed ? RowRange{(*this)[count - 1], -stride} : *this;
  }
};

template <class Byte>
RowRange<Byte> rowsAt(Byte* first, size_t stride) {
  return {first, static_cast<ptrdiff_t>(stride)};
}

// Pixel x of source row y becomes pixel y of target row x. The size is the source's.
void transpose(RowRange<const uint8_t> source, RowRange<uint8_t> target, uint32_t width, uint32_t height, int32_t bits);

}  // namespace vexo::geometry
