// Row conversion written out one pixel at a time, case by case, with nothing shared with the converter but the kernel's
// palettes and its search.
#pragma once

#include <cstdint>
#include <optional>

#include "color/rows/row_converter.h"
#include "support/scratch_dir.h"

namespace vexo::test {

// The gray of a colour: two parts red, five green and one blue in eight, rounded.
constexpr int64_t modelGray(int64_t red, int64_t green, int64_t blue) { return (2 * red + 5 * green + blue + 4) / 8; }

// Pixel x as one number; the channel with the lowest address is in its lowest bits.
uint64_t readPixel(const uint8_t* row, size_t x, int bits);
void writePixel(uint8_t* row, size_t x, int bits, uint64_t pixel);

// Nothing where the conversion is to be refused.
std::optional<uint64_t> modelPixel(const RowConversion& conversion, uint64_t pixel);

}  // namespace vexo::test
