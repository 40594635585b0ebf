/*
 * Adjusts a copy of a bitmap's descriptor so that pixel values can index its palette or LUT
 * directly. Padded tables live in table_, and view_ points into it, as does the RowConversion made
 * from the view. The view must therefore outlive a converter built on it.
 */
#include "color/rows/source_view.h"

#include <algorithm>

#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/palette.h"
#include "platform/row_layout.h"

namespace vexo::color {
namespace {

// PIXORDER_WIDE_RGB survives at 24 and 48 bits alone; on a 32-bit bitmap it becomes PIXORDER_RGB.
uint32_t effectiveOrder(const BitmapDesc& bitmap) {
  if (isDeepGray(bitmap)) return PIXORDER_GRAY;
  const bool wide = bitmap.colorOrder == PIXORDER_WIDE_RGB && (bitmap.bitsPerPixel == 24 || bitmap.bitsPerPixel == 48);
  return wide || bitmap.colorOrder == PIXORDER_BGR ? bitmap.colorOrder : PIXORDER_RGB;
}

}  // namespace

SourceView::SourceView(const BitmapDesc& bitmap) : view_(bitmap) {
  view_.colorOrder = effectiveOrder(bitmap);
  view_.region = nullptr;
  view_.ditherContext = nullptr;
  if (isPaletted(bitmap)) {
    // An index beyond the palette is black.
    table_.assign(paletteOf(bitmap).begin(), paletteOf(bitmap).end());
    table_.resize(kMaxPaletteColors);
    view_.palette = table_.data();
  } else if (isDeepGray(bitmap) && hasLut(bitmap)) {
    // The LUT already says what each bit pattern looks like, and a value beyond it takes its last entry.
    view_.flags &= ~BMF_SIGNED;
    const auto range = significantBits(bitmap, bitmap.bitsPerPixel);
    if (range && bitmap.lutEntries <= range->mask) {
      table_.assign(bitmap.lut, bitmap.lut + bitmap.lutEntries);
      // With a mask of 4095, a LUT of 1000 entries grows to 4096, and values from 1000 up repeat
      // entry 999. An empty LUT becomes black throughout.
      table_.resize(range->mask + 1, table_.empty() ? RGBQUAD{} : table_.back());
      view_.lut = table_.data();
      view_.lutEntries = range->mask + 1;
    }
  }
}

RowConversion SourceView::conversionTo(RowFormat destination) const {
  if (!isDeepGray(view_)) return {{view_.bitsPerPixel, view_.colorOrder, view_.palette}, destination};
  const RowFormat source{view_.bitsPerPixel, PIXORDER_GRAY, hasLut(view_) ? view_.lut : nullptr};
  // The bounds pass unchecked; the converter settles them.
  return {source, destination, CVT_SRC_RANGE, view_.lowBit, view_.highBit};
}

int32_t SourceView::sizeRow(std::vector<uint8_t>& row, int32_t bits) const {
  const auto layout = imageLayout(view_.width, 1, bits);
  if (!layout) return ERR_NO_MEMORY;
  // Conversions work in place, so the buffer must hold the larger row.
  row.resize(std::max(layout->stride, view_.bytesPerLine));
  return SUCCESS;
}

}  // namespace vexo::color
