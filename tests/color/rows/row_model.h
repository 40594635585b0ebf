// Row conversion written out one pixel at a time, case by case, with nothing shared with the converter but the kernel's
// palettes and its search.
#pragma once

#include <optional>

#include "color/rows/row_converter.h"
#include "support/scratch_dir.h"

namespace vexo::test {

// Pixel x as one number; the channel with the lowest address is in its lowest bits.
uint64_t readPixel(const uint8_t* row, size_t x, int bits);
void writePixel(uint8_t* row, size_t x, int bits, uint64_t pixel);

// Nothing where the conversion is to be refused.
std::optional<uint64_t> modelPixel(const RowConversion& conversion, uint64_t pixel);

}  // namespace vexo::test
