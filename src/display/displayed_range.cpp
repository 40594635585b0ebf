/*
 * Records which bits of a gray sample are shown and through which LUT, then works out from that
 * record what a painter needs. Setting a range checks its arguments before it writes, then stores
 * the bits, the LUT and last the flag. The readers go by the LUT's presence and not by BMF_LUT, so
 * a display-only LUT still takes effect.
 */
#include "display/displayed_range.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kernel/base/memory.h"
#include "kernel/palette/palette.h"
#include "platform/global_memory.h"

namespace vexo {
namespace {

constexpr int32_t kLevelBits = 8;
constexpr int32_t kMaxSampleBits = 16;

void setSignificantBits(BitmapDesc& bitmap, int32_t lowBit, int32_t highBit) {
  constexpr int32_t kValueBits = 31;
  if (bitmap.lowBit == lowBit && bitmap.highBit == highBit) return;
  bitmap.lowBit = lowBit;
  bitmap.highBit = highBit;
  bitmap.minValue = 0;
  // Bits 0 to 11 make 12, so INT32_MAX is shifted by 19 to give 4095; capping at 31 bits keeps the
  // shift from going negative.
  bitmap.maxValue = INT32_MAX >> (kValueBits - std::min(highBit - lowBit + 1, kValueBits));
}

// The new entries may be a stretch of the old ones, so those are freed last.
int32_t replaceLut(BitmapDesc& bitmap, const uint32_t* lut, uint32_t entries) {
  // Given its own block back, the bitmap keeps it and only the count changes, held to what the
  // block can contain.
  if (lut && static_cast<const void*>(lut) == bitmap.lut) {
    bitmap.lutEntries = std::min<size_t>(entries, platform::globalSize(lut) / sizeof(RGBQUAD));
    return SUCCESS;
  }
  const GlobalPtr<RGBQUAD> old(std::exchange(bitmap.lut, nullptr));
  bitmap.lutEntries = 0;
  if (entries == 0) return SUCCESS;
  if (entries > INT32_MAX / sizeof(RGBQUAD)) return ERR_NO_MEMORY;
  bitmap.lut = static_cast<RGBQUAD*>(imgGlobalAlloc(entries * sizeof(RGBQUAD)));
  if (!bitmap.lut) return ERR_NO_MEMORY;
  std::memcpy(bitmap.lut, lut, entries * sizeof(RGBQUAD));
  bitmap.lutEntries = entries;
  return SUCCESS;
}

}  // namespace

int32_t WINAPI dspSetDisplayedBitRange(BitmapDesc* bitmap, int32_t lowBit, int32_t highBit, const uint32_t* lut,
                                       uint32_t entries, int32_t mode) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  lowBit = std::max(lowBit, 0);
  if (highBit < 0) highBit = bitmap->bitsPerPixel - 1;
  if (lowBit > highBit || highBit >= bitmap->bitsPerPixel || (entries != 0 && !lut) ||
      (mode != RANGE_DISPLAY_ONLY && mode != RANGE_SIGNIFICANT)) {
    return ERR_INVALID_PARAMETER;
  }
  bitmap->displayLowBit = lowBit;
  bitmap->displayHighBit = highBit;
  if (mode == RANGE_SIGNIFICANT) setSignificantBits(*bitmap, lowBit, highBit);
  // A failed copy returns here with the new bit range kept and BMF_LUT untouched.
  if (const int32_t code = replaceLut(*bitmap, lut, entries); code != SUCCESS) return code;
  bitmap->flags = mode == RANGE_SIGNIFICANT ? bitmap->flags | BMF_LUT : bitmap->flags & ~BMF_LUT;
  return SUCCESS;
}

BitRange displayedBits(const BitmapDesc& bitmap) {
  const int32_t bits = std::clamp(bitmap.bitsPerPixel, 1, kMaxSampleBits);
  const int32_t high = bitmap.displayHighBit < 0 ? bits - 1 : std::min(bitmap.displayHighBit, bits - 1);
  BitRange range{};
  // A low bit beyond the high one is pulled down to it, so at least one bit remains.
  clrCalcBitRange(bits, hasDisplayLut(bitmap) ? bits : kLevelBits, std::min(bitmap.displayLowBit, high), high,
                  &range.count, &range.mask, &range.shift);
  return range;
}

BOOL WINAPI dspIsGrayDisplay(const BitmapDesc* bitmap) {
  if (!bitmap || bitmap->colorOrder != PIXORDER_GRAY) return FALSE;
  if (!hasDisplayLut(*bitmap)) return TRUE;
  // The changes below are made to a copy, so a display-only LUT is judged as if it were the
  // bitmap's own while the caller's flag and bits stay put.
  BitmapDesc shown = *bitmap;
  if (!hasLut(shown)) {
    shown.flags |= BMF_LUT;
    shown.lowBit = shown.displayLowBit;
    shown.highBit = shown.displayHighBit;
  }
  return imgGetGrayKind(&shown) != GRAY_NONE;
}

}  // namespace vexo
