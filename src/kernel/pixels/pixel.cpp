/*
 * Reads and writes a single pixel as a colour value or as raw bytes, and fills a row buffer with
 * one colour. Getting and setting a colour both take the pixel's bytes out of the bitmap into a
 * HeldPixel under a StorageLock, and then part by format into palette indices, deep gray samples
 * and direct colours. The raw calls skip that conversion and move the bytes as they are. A fill
 * takes only the format, palette and LUT from the bitmap and leaves its storage alone.
 */
#include "kernel/pixels/pixel.h"

#include <algorithm>
#include <array>
#include <optional>

#include "kernel/descriptor/bit_range.h"
#include "kernel/descriptor/dimensions.h"
#include "kernel/descriptor/region.h"
#include "kernel/palette/color_search.h"
#include "kernel/palette/direct_color.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/held_pixel.h"
#include "kernel/pixels/rows.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

constexpr uint32_t kLevelBits = 16;

bool isInside(const BitmapDesc& bitmap, int32_t row, int32_t column) {
  return row >= 0 && row < bitmap.height && column >= 0 && column < bitmap.width;
}

uint32_t levelOf(uint32_t color) {
  return isGrayLevelColor(color) ? color & kMaxGrayLevel : widenByte(grayOf(quadOf(color)));
}

uint32_t colorOfGray(const BitmapDesc& bitmap, uint32_t sample) {
  const auto range = colorBits(bitmap, bitmap.bitsPerPixel);
  if (!range) return COLOR_INVALID;
  const uint32_t value = range->valueOf(sample);
  // Without a LUT the value is stretched to the full level range, rounding down: at 12 significant
  // bits 4095 becomes 65535, and 2048 becomes 32775.
  return hasLut(bitmap) ? colorValueOf(bitmap.lut[value]) : COLOR_GRAY_LEVEL | value * kMaxGrayLevel / range->mask;
}

uint32_t colorOfIndex(const BitmapDesc& bitmap, uint32_t index) {
  // A pixel may hold an index beyond the palette's end; it reads as 0 instead of reaching past the
  // palette.
  return index < paletteOf(bitmap).size() ? colorValueOf(bitmap.palette[index]) : 0;
}

// Rounding up undoes the rounding down of colorOfGray, so a colour that was read is written back unchanged.
std::optional<uint32_t> graySampleToSet(const BitmapDesc& bitmap, uint32_t color) {
  const auto range = colorBits(bitmap, bitmap.bitsPerPixel);
  if (!range) return std::nullopt;
  // A LUT is searched for its nearest entry, whose position is the sample value. Without one the
  // level is scaled down, rounding up: 32775 * 4095 / 65535 is 2047.97 and gives 2048 again, where
  // rounding down would give 2047.
  const uint32_t value =
      hasLut(bitmap) ? findNearestColor(bitmap.lut, std::min(range->mask + 1, kMostLutEntriesSearched), quadOf(color))
                     : ceilDivide(levelOf(color) * range->mask, kMaxGrayLevel);
  return value << range->shift;
}

uint32_t indexToSet(const BitmapDesc& bitmap, uint32_t color) {
  // An index is taken as it stands, without a search or a check against the palette.
  return isIndexColor(color) ? color : findNearestColor(bitmap.palette, bitmap.colors, quadOf(color));
}

// For a fill an index, too, is a level: one as wide as the samples.
std::optional<uint32_t> graySampleToFill(const BitmapDesc& bitmap, uint32_t color) {
  const auto range = significantBits(bitmap, bitmap.bitsPerPixel);
  if (!range) return std::nullopt;
  // Keeps the highest bits of a 16-bit level, as many as are significant: at 12 bits 0x8000
  // becomes 0x800.
  const auto topBitsOf = [&](uint32_t level) { return (level & kMaxGrayLevel) >> (kLevelBits - range->count); };
  uint32_t value = topBitsOf(levelOf(color));
  if (isIndexColor(color)) {
    // The index is first moved up to the top of 16 bits: at 12 bits 0x800 becomes 0x8000, and
    // topBitsOf brings it back to 0x800.
    value = topBitsOf(color << (kLevelBits - bitmap.bitsPerPixel));
  } else if ((color & COLOR_FORM_MASK) == COLOR_LEVEL_12 && bitmap.bitsPerPixel == 12) {
    // At 12 bits this form goes past the LUT, which is searched only for the forms that neither
    // branch above has taken.
    value = topBitsOf(color);
  } else if (hasLut(bitmap) && bitmap.lutEntries > 0) {
    value = findNearestColor(bitmap.lut, std::min(range->mask + 1, bitmap.lutEntries), quadOf(color));
  }
  return value << range->shift;
}

void fillSamples(uint8_t* row, uint32_t pixels, uint32_t bits, uint32_t sample) {
  // At 12 and 16 bits a sample does not fit a whole number of times into a byte, so the pixels are
  // set one by one.
  if (8 % bits != 0) {
    for (uint32_t x = 0; x < pixels; ++x) setSample(row, x, bits, sample);
    return;
  }
  const uint32_t mask = (1u << bits) - 1;
  // UINT8_MAX / mask has a 1 at the foot of each pixel's place, so the product repeats the sample
  // across the byte: at 4 bits 5 * 17 is 0x55, at 2 bits 2 * 85 is 0xAA.
  std::fill_n(row, packedBytes(pixels, bits), static_cast<uint8_t>((sample & mask) * (UINT8_MAX / mask)));
}

void fillDirect(const BitmapDesc& bitmap, uint8_t* row, uint32_t pixels, RGBQUAD color) {
  std::array<uint8_t, kLongestPixel> pixel{};
  // The colour is converted once, and its bytes are then repeated for each pixel.
  writeDirectColor(pixel.data(), bitmap.bitsPerPixel, bitmap.colorOrder, color);
  for (uint32_t x = 0; x < pixels; ++x) row = std::copy_n(pixel.data(), bitmap.bitsPerPixel / 8, row);
}

int32_t checkPixelData(const BitmapDesc* bitmap, const void* buffer, int32_t row, int32_t column, uint32_t size) {
  if (!buffer) return ERR_NOT_ALLOCATED;
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  // isInside comes first, so a negative column never reaches bytesHolding as a huge unsigned one.
  // The size is a lower bound; a larger buffer is accepted.
  const bool fits = isInside(*bitmap, row, column) && size >= bytesHolding(bitmap->bitsPerPixel, column);
  return fits ? SUCCESS : ERR_INVALID_PARAMETER;
}

}  // namespace

uint32_t WINAPI imgGetPixelColor(const BitmapDesc* bitmap, int32_t row, int32_t column) {
  if (!isAllocated(bitmap) || !isInside(*bitmap, row, column)) return COLOR_INVALID;
  // A bad descriptor gives its error code in place of a colour, and an unsupported depth gives 0,
  // so COLOR_INVALID is not the only sign of failure.
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return static_cast<uint32_t>(code);
  if (!isValidDepth(bitmap->bitsPerPixel)) return 0;
  const StorageLock lock(*bitmap);
  HeldPixel pixel(bitmap->bitsPerPixel, column);
  if (pixel.read(*bitmap, row) != SUCCESS) return COLOR_INVALID;
  if (isPaletted(*bitmap)) return colorOfIndex(*bitmap, pixel.sample());
  if (isDeepGray(*bitmap)) return colorOfGray(*bitmap, pixel.sample());
  RGBQUAD color{};
  readDirectColors(pixel.bytes(), bitmap->bitsPerPixel, bitmap->colorOrder, {&color, 1});
  return colorValueOf(color);
}

int32_t WINAPI imgSetPixelColor(BitmapDesc* bitmap, int32_t row, int32_t column, uint32_t color) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  if (bitmap->flags & BMF_SIGNED) return ERR_SIGNED_DATA;
  const auto inRegion = regionHooks().containsPoint;
  // The region is asked only if a hook is installed; without one the whole bitmap may be written.
  if (!isInside(*bitmap, row, column) || (inRegion && !inRegion(bitmap, row, column))) return ERR_ZERO_SIZE;
  if (!isValidDepth(bitmap->bitsPerPixel)) return ERR_INVALID_BITS;

  const StorageLock lock(*bitmap);
  HeldPixel pixel(bitmap->bitsPerPixel, column);
  // The bytes are read first because write() puts back whole bytes, and at 1 bit seven neighbours
  // share them.
  if (const int32_t code = pixel.read(*bitmap, row); code != SUCCESS) return code;
  if (isPaletted(*bitmap)) {
    pixel.setSample(indexToSet(*bitmap, color));
  } else if (isDeepGray(*bitmap)) {
    const auto sample = graySampleToSet(*bitmap, color);
    // Leaving here is harmless to the bitmap, as only the held copy exists so far.
    if (!sample) return ERR_INVALID_PARAMETER;
    pixel.setSample(*sample);
  } else {
    const uint32_t order = bitmap->colorOrder == PIXORDER_GRAY ? PIXORDER_RGB : bitmap->colorOrder;
    writeDirectColor(pixel.bytes(), bitmap->bitsPerPixel, order, quadOf(color));
  }
  return pixel.write(*bitmap, row);
}

int32_t WINAPI imgGetPixelData(const BitmapDesc* bitmap, void* buffer, int32_t row, int32_t column, uint32_t size) {
  if (const int32_t code = checkPixelData(bitmap, buffer, row, column, size); code != SUCCESS) return code;
  const StorageLock lock(*bitmap);
  // A read error and a short count both come out as ERR_NO_MEMORY.
  return imgGetPixelBytes(bitmap, static_cast<uint8_t*>(buffer), row, column) == SUCCESS ? SUCCESS : ERR_NO_MEMORY;
}

int32_t WINAPI imgSetPixelData(BitmapDesc* bitmap, const void* data, int32_t row, int32_t column, uint32_t size) {
  if (const int32_t code = checkPixelData(bitmap, data, row, column, size); code != SUCCESS) return code;
  const StorageLock lock(*bitmap);
  // Only the bytes that hold the pixel are taken from the data, whatever its size. Neighbours in
  // those bytes are overwritten too, so a caller who wants them kept starts from what
  // imgGetPixelData gave.
  const uint32_t bytes = bytesHolding(bitmap->bitsPerPixel, column);
  const int32_t written = imgPutBitmapRowPart(bitmap, static_cast<const uint8_t*>(data), row, column, bytes);
  return transferCode(written, bytes) == SUCCESS ? SUCCESS : ERR_NO_MEMORY;
}

int32_t WINAPI imgFillColorRow(const BitmapDesc* bitmap, uint32_t color, uint8_t* row, uint32_t pixels) {
  if (!bitmap || !row) return ERR_INVALID_PARAMETER;
  // An unsupported depth leaves the buffer untouched and still counts as success.
  if (!isValidDepth(bitmap->bitsPerPixel)) return SUCCESS;
  if (isPaletted(*bitmap)) {
    // Any colour that is not an index is reduced to its RGB value before the palette is searched.
    const uint32_t index =
        isIndexColor(color) ? color : imgFindNearestPaletteIndex(bitmap, colorValueOf(quadOf(color)));
    fillSamples(row, pixels, bitmap->bitsPerPixel, index);
  } else if (isDeepGray(*bitmap)) {
    const auto sample = graySampleToFill(*bitmap, color);
    if (!sample) return ERR_INVALID_PARAMETER;
    fillSamples(row, pixels, bitmap->bitsPerPixel, *sample);
  } else {
    fillDirect(*bitmap, row, pixels, quadOf(color));
  }
  return SUCCESS;
}

}  // namespace vexo
