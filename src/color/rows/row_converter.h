// One row conversion, checked and prepared once and then run on any number of rows. It allocates nothing.
#pragma once

#include <cstdint>

#include "color/rows/convert_row.h"
#include "color/rows/row_plan.h"
#include "platform/cpu.h"

namespace vexo {

struct RowFormat {
  int32_t bits;
  uint32_t order;
  const RGBQUAD* palette = nullptr;  // or the LUT; borrowed for the converter's lifetime
};

// The arguments of clrConvertRowRange.
struct RowConversion {
  RowFormat source;
  RowFormat destination;
  uint32_t flags = 0;
  int32_t lowBit = -1;
  int32_t highBit = -1;
  uint32_t destinationColors = 0;  // how many entries of the destination's palette may be chosen; 0 is all
};

class RowConverter {
 public:
  explicit RowConverter(RowConversion conversion, platform::SimdLevel simd = platform::bestSimdLevel());

  // SUCCESS, or ERR_INVALID_PARAMETER for a conversion that is refused.
  int32_t status() const { return status_; }

  // Works in place, in a buffer that holds the larger of the two rows. Gives the status.
  int32_t convert(uint8_t* row, uint32_t width);

 private:
  int32_t status_;
  color::RowPlan plan_;
};

}  // namespace vexo
