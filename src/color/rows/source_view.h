// A bitmap as the conversions read it.
#pragma once

#include <cstdint>
#include <vector>

#include "color/rows/row_converter.h"
#include "kernel/descriptor/descriptor.h"

namespace vexo::color {

// Shares the bitmap's pixels, but has a palette or LUT with an entry for every value that a pixel can have, a colour
// order that suits the depth, and no region. Making one may throw std::bad_alloc.
class SourceView {
 public:
  explicit SourceView(const BitmapDesc& bitmap);
  SourceView(const SourceView&) = delete;
  SourceView& operator=(const SourceView&) = delete;

  BitmapDesc& bitmap() { return view_; }
  const BitmapDesc& bitmap() const { return view_; }

  // Through the palette, or the bit range and the LUT.
  RowConversion conversionTo(RowFormat destination) const;

  // Makes `row` large enough for a row of the bitmap at its own depth and at `bits`.
  int32_t sizeRow(std::vector<uint8_t>& row, int32_t bits) const;

 private:
  BitmapDesc view_;
  std::vector<RGBQUAD> table_;
};

}  // namespace vexo::color
