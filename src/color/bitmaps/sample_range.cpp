/*
 * Changes how a bitmap's samples are to be read: their bit range, their limits and their sign. The
 * range functions alter the descriptor and leave the pixels alone. The conversion to unsigned
 * rewrites the palette of a paletted bitmap, or else the rows in place, and drops the sign flag
 * once that has succeeded.
 */
#include "color/bitmaps/sample_range.h"

#include <algorithm>
#include <span>
#include <utility>

#include "color/bitmaps/rebuild.h"
#include "kernel/base/memory.h"
#include "kernel/base/progress.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/pixels/rows.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

void clearNegatives(uint8_t* samples, size_t count, uint32_t bits) {
  for (size_t x = 0; x < count; ++x) {
    // The top bit is the sign: at 8 bits, 0x80 to 0xFF become 0 and 0x7F stays. A second pass
    // changes nothing more, so a stopped conversion can be repeated.
    if (getSample(samples, x, bits) >> (bits - 1) != 0) setSample(samples, x, bits, 0);
  }
}

int32_t clearNegativeEntries(BitmapDesc& bitmap) {
  return Progress(1).run([&](uint32_t) {
    for (RGBQUAD& entry : std::span(bitmap.palette, bitmap.palette ? bitmap.colors : 0)) {
      // rgbReserved is left out because it holds entry flags, not a colour.
      for (uint8_t* channel : {&entry.rgbBlue, &entry.rgbGreen, &entry.rgbRed}) clearNegatives(channel, 1, 8);
    }
    return SUCCESS;
  });
}

int32_t clearNegativePixels(BitmapDesc& bitmap) {
  const bool gray = isDeepGray(bitmap);
  const uint32_t bits = gray ? bitmap.bitsPerPixel : bitmap.bitsPerPixel >= 48 ? 16 : 8;
  // Colour rows are swept over their full stored length, padding included.
  const size_t count = gray ? bitmap.width : bitmap.bytesPerLine / (bits / 8);
  RowWriter rows(bitmap);
  return Progress(bitmap.height).run([&](uint32_t y) {
    uint8_t* row = rows.edit(y);
    if (!row) return rows.error();
    clearNegatives(row, count, bits);
    return rows.commit();
  });
}

}  // namespace

void WINAPI clrResetBitRange(BitmapDesc* bitmap) {
  if (!bitmap) return;
  bitmap->lowBit = bitmap->displayLowBit = bitmap->minValue = 0;
  bitmap->highBit = bitmap->displayHighBit = bitmap->bitsPerPixel - 1;
  // A shift by 32 or more would be undefined, hence the mask: 12 bits give 4095, and 48 bits shift
  // by 16 and give 65535.
  bitmap->maxValue = static_cast<int32_t>((1u << (bitmap->bitsPerPixel & 31)) - 1);
  imgGlobalFree(std::exchange(bitmap->lut, nullptr));
  bitmap->lutEntries = 0;
}

uint32_t WINAPI clrCalcBitmapBitRange(BitmapDesc* bitmap, int32_t maxCount, uint32_t* mask, uint32_t* shift) {
  if (!bitmap || !mask || !shift) return 0;
  // The limits are written back to the caller's descriptor: -1 and -1 at 12 bits become 0 and 11.
  bitmap->lowBit = std::max(bitmap->lowBit, 0);
  if (bitmap->highBit < 0) bitmap->highBit = bitmap->bitsPerPixel - 1;
  clrCalcBitRange(bitmap->bitsPerPixel, maxCount, bitmap->lowBit, bitmap->highBit, nullptr, mask, shift);
  return *shift;
}

int32_t WINAPI clrConvertToUnsigned(BitmapDesc* bitmap) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if (!(bitmap->flags & BMF_SIGNED) || (bitmap->bitsPerPixel == 16 && !isDeepGray(*bitmap))) {
    return color::reportNoWork();
  }
  return guarded([&] {
    const int32_t code = isPaletted(*bitmap) ? clearNegativeEntries(*bitmap) : clearNegativePixels(*bitmap);
    if (code == SUCCESS) bitmap->flags &= ~BMF_SIGNED;
    return code;
  });
}

}  // namespace vexo
