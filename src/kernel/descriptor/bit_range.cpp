/*
 * Narrows gray samples to their top significant bits and manages the LUT that may colour them.
 * clrCalcBitRange does the arithmetic unchecked, significantBits tests the range before calling
 * it, and colorBits decides from the LUT how many bits to keep. A LUT copied here is a new block,
 * which clrFreeLut can give back.
 */
#include "kernel/descriptor/bit_range.h"

#include <algorithm>
#include <utility>

#include "kernel/base/memory.h"

namespace vexo {

void WINAPI clrCalcBitRange(int32_t bits, int32_t maxCount, int32_t lowBit, int32_t highBit, uint32_t* count,
                            uint32_t* mask, uint32_t* shift) {
  if (!mask || !shift) return;
  const int64_t high = highBit < 0 ? int64_t{bits} - 1 : highBit;
  // For 12 bits with limits 0 and 11 and a maximum of 8, the top 8 bits are taken: the mask is 255
  // and the shift 4.
  const int64_t taken = std::min<int64_t>(high - std::max(lowBit, 0) + 1, maxCount);
  if (count) *count = static_cast<uint32_t>(taken);
  *mask = (1u << static_cast<uint32_t>(taken) % 32) - 1;
  *shift = static_cast<uint32_t>(high - taken + 1);
}

std::optional<BitRange> significantBits(const BitmapDesc& bitmap, int32_t maxCount) {
  const int32_t high = bitmap.highBit < 0 ? bitmap.bitsPerPixel - 1 : bitmap.highBit;
  if (high >= bitmap.bitsPerPixel || bitmap.lowBit > high) return std::nullopt;
  BitRange range{};
  clrCalcBitRange(bitmap.bitsPerPixel, maxCount, bitmap.lowBit, high, &range.count, &range.mask, &range.shift);
  return range;
}

std::optional<BitRange> colorBits(const BitmapDesc& bitmap, int32_t maxCountWithoutLut) {
  if (!hasLut(bitmap)) return significantBits(bitmap, maxCountWithoutLut);
  const auto range = significantBits(bitmap, bitmap.bitsPerPixel);
  // The mask is also the highest index, so 12 significant bits need at least 4096 entries.
  return range && range->mask < bitmap.lutEntries ? range : std::nullopt;
}

int32_t WINAPI clrCopyBitRange(BitmapDesc* destination, const BitmapDesc* source) {
  if (!destination || !source) return ERR_INVALID_PARAMETER;
  // Going on would clear the shared LUT pointer before it is read.
  if (destination == source) return SUCCESS;
  destination->lowBit = source->lowBit;
  destination->highBit = source->highBit;
  destination->displayLowBit = source->displayLowBit;
  destination->displayHighBit = source->displayHighBit;
  destination->minValue = source->minValue;
  destination->maxValue = source->maxValue;
  destination->flags = (destination->flags & ~BMF_LUT) | (source->flags & BMF_LUT);
  // Cleared before anything can fail, so hasLut is false after a failed copy even if the flag is
  // already set.
  destination->lut = nullptr;
  const uint32_t entries = source->lut ? source->lutEntries : 0;
  if (entries > INT32_MAX / sizeof(RGBQUAD)) return ERR_NO_MEMORY;
  if (entries > 0) {
    destination->lut = static_cast<RGBQUAD*>(imgGlobalAlloc(entries * sizeof(RGBQUAD)));
    if (!destination->lut) return ERR_NO_MEMORY;
    std::copy_n(source->lut, entries, destination->lut);
  }
  destination->lutEntries = entries;
  return SUCCESS;
}

void WINAPI clrFreeLut(BitmapDesc* bitmap) {
  if (!bitmap) return;
  // Clearing the pointers keeps a second call from freeing the same blocks.
  imgGlobalFree(std::exchange(bitmap->lut, nullptr));
  imgGlobalFree(std::exchange(bitmap->paintLut, nullptr));
}

}  // namespace vexo
