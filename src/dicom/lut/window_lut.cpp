/*
 * Builds the table of colours through which a bitmap shows its stored values. The range that the
 * significant bits can hold sets the table's size, and a function passed in gives the colour for
 * each value in it. A window is first cut to the bitmap's value range, then turned into such a
 * function, and its edges are stored back as the new range.
 */
#include "dicom/lut/window_lut.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/memory.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/color_value.h"

namespace vexo {
namespace {

constexpr int32_t kDeepestSample = 16;
constexpr int32_t kWhite = UINT8_MAX;

// A single value counts as empty too, because the levels are divided by the distance between the
// ends.
bool isEmpty(ValueRange range) { return range.smallest >= range.largest; }

ValueRange limitedTo(ValueRange limits, double from, double to) {
  const auto limited = [&](double edge) {
    // Clamping comes before the cast, so that a huge edge still fits the integer. The cast cuts
    // off fractions towards zero: -160.5 becomes -160.
    return static_cast<int32_t>(std::clamp<double>(edge, limits.smallest, limits.largest));
  };
  return {limited(from), limited(to)};
}

}  // namespace

std::optional<ValueRange> storedValueRange(const BitmapDesc& bitmap) {
  const auto bits = bitmap.bitsPerPixel <= kDeepestSample ? significantBits(bitmap, kDeepestSample) : std::nullopt;
  if (!bits) return std::nullopt;
  const auto largest = static_cast<int32_t>(bits->mask);
  // For 12 bits the mask is 4095, which gives 0 to 4095, or -2048 to 2047 if signed.
  return bitmap.flags & BMF_SIGNED ? ValueRange{-(largest / 2) - 1, largest / 2} : ValueRange{0, largest};
}

int32_t attachValueLut(BitmapDesc& bitmap, const std::function<RGBQUAD(int32_t value)>& colourOf) {
  const auto range = storedValueRange(bitmap);
  if (!range) return ERR_INVALID_PARAMETER;
  const auto entries = static_cast<uint32_t>(range->largest - range->smallest + 1);
  auto* lut = static_cast<RGBQUAD*>(imgGlobalAlloc(entries * sizeof(RGBQUAD)));
  if (!lut) return ERR_NO_MEMORY;
  for (int32_t value = range->smallest; value <= range->largest; ++value) {
    // A negative value lands where its bit pattern, read as unsigned, points: with 4096 entries,
    // -1 goes to 4095 and -2048 to 2048.
    lut[static_cast<uint32_t>(value) % entries] = colourOf(value);
  }
  // The old LUT is freed once the new one is filled, so a failed allocation leaves the bitmap
  // unchanged.
  imgGlobalFree(std::exchange(bitmap.lut, lut));
  bitmap.lutEntries = entries;
  bitmap.flags |= BMF_LUT;
  return SUCCESS;
}

int32_t WINAPI imgApplyWindowLut(BitmapDesc* bitmap, double center, double width, BOOL invert) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  const auto stored = storedValueRange(*bitmap);
  // Infinite or undefined edges could not be limited and cast, so they are refused here.
  if (!stored || !std::isfinite(center) || !std::isfinite(width)) return ERR_INVALID_PARAMETER;
  const ValueRange present = limitedTo(*stored, bitmap->minValue, bitmap->maxValue);
  if (isEmpty(present)) return ERR_INVALID_PARAMETER;
  ValueRange window = limitedTo(present, center - width / 2, center + width / 2);
  if (isEmpty(window)) window = present;

  const int32_t lastEntry = stored->largest - stored->smallest;
  const auto levelOf = [&](int32_t value) {
    // The mask turns a signed value into its bit pattern. For 4 bits, 5 becomes 5 * 255 / 15 = 85.
    // The range was found not to be empty, so the divisor is at least 1.
    if (lastEntry <= kWhite) return (value & lastEntry) * kWhite / lastEntry;
    // In a window from -160 to 240, the value 40 gives 200 * 255 / 400 = 127, or 128 inverted.
    const int32_t level = (std::clamp(value, window.smallest, window.largest) - window.smallest) * kWhite /
                          (window.largest - window.smallest);
    return invert ? kWhite - level : level;
  };
  const int32_t code = attachValueLut(*bitmap, [&levelOf](int32_t value) { return grayQuad(levelOf(value)); });
  if (code != SUCCESS) return code;
  // A later call takes these two as its limits. They change only after the LUT has been attached.
  bitmap->minValue = window.smallest;
  bitmap->maxValue = window.largest;
  return SUCCESS;
}

}  // namespace vexo
