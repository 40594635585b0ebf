/*
 * Serves callers that have a single row to convert, and works out how large a row buffer has to
 * be. Each conversion builds a RowConverter, uses it once and drops it, so nothing is kept between
 * calls.
 */
#include "color/rows/convert_row.h"

#include <algorithm>

#include "color/rows/row_converter.h"
#include "platform/result.h"
#include "platform/row_layout.h"

namespace vexo {

int32_t WINAPI clrConvertRowRange(uint8_t* buffer, uint32_t width, int32_t srcBits, int32_t dstBits, uint32_t srcOrder,
                                  uint32_t dstOrder, const RGBQUAD* srcPalette, const RGBQUAD* dstPalette,
                                  uint32_t flags, int32_t lowBit, int32_t highBit) {
  if (!buffer || width == 0) return ERR_INVALID_PARAMETER;
  RowConverter converter({{srcBits, srcOrder, srcPalette}, {dstBits, dstOrder, dstPalette}, flags, lowBit, highBit});
  return converter.convert(buffer, width);
}

int32_t WINAPI clrConvertRow(uint8_t* buffer, uint32_t width, int32_t srcBits, int32_t dstBits, uint32_t srcOrder,
                             uint32_t dstOrder, const RGBQUAD* srcPalette, const RGBQUAD* dstPalette) {
  return clrConvertRowRange(buffer, width, srcBits, dstBits, srcOrder, dstOrder, srcPalette, dstPalette, 0, -1, -1);
}

uint32_t WINAPI clrGetMaxStride(uint32_t width1, int32_t bits1, uint32_t width2, int32_t bits2) {
  // Width1 at bits2 is left out: the result covers a row that changes its width before its depth,
  // not the reverse.
  const auto stride = [](uint32_t width, int32_t bits) { return paddedRowBytes(width, color::storedBits(bits)); };
  const uint64_t largest = std::max({stride(width1, bits1), stride(width2, bits1), stride(width2, bits2)});
  // Clamped before the cast, since a stride of 2^32 + 16 bytes would otherwise come back as 16.
  return static_cast<uint32_t>(std::min<uint64_t>(largest, UINT32_MAX));
}

}  // namespace vexo
