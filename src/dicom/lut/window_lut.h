// The colours in which a bitmap shows its stored values.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

struct ValueRange {
  int32_t smallest;
  int32_t largest;
};

// What the significant bits of a bitmap of up to 16 bits can hold, given its sign. Nothing for an impossible bit range.
std::optional<ValueRange> storedValueRange(const BitmapDesc& bitmap);

// Replaces the bitmap's LUT by one with a colour for each of those values. Gives a toolkit code.
int32_t attachValueLut(BitmapDesc& bitmap, const std::function<RGBQUAD(int32_t value)>& colourOf);

// Gives a gray bitmap the LUT of a window, whose edges become its value range. A window that misses that range is
// replaced by the whole of it. With no more than 8 significant bits the LUT is a plain ramp.
int32_t WINAPI imgApplyWindowLut(BitmapDesc* bitmap, double center, double width, BOOL invert);

}  // namespace vexo
