// One pixel taken out of its row, to be looked at or changed without disturbing the neighbours that share its bytes.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/descriptor/dimensions.h"
#include "kernel/pixels/rows.h"
#include "platform/row_layout.h"

namespace vexo {

inline constexpr uint32_t kLongestPixel = 8;  // bytes

// Pixel x lies in its bytes as pixel x % 8 does, so a row of eight stands in for the whole.
class HeldPixel {
 public:
  HeldPixel(int32_t bits, uint32_t column) : bits_(bits), column_(column) {}

  uint8_t* bytes() { return eight_.data() + imgBytesForPixels(bits_, column_ % 8); }

  // For depths of up to 16 bits.
  uint32_t sample() const { return getSample(eight_.data(), column_ % 8, bits_); }
  void setSample(uint32_t value) { vexo::setSample(eight_.data(), column_ % 8, bits_, value); }

  void copyFrom(const uint8_t* row, uint32_t column) { copyPixels(eight_.data(), column_ % 8, row, column, 1, bits_); }

  int32_t read(const BitmapDesc& bitmap, uint32_t row) { return imgGetPixelBytes(&bitmap, bytes(), row, column_); }

  int32_t write(BitmapDesc& bitmap, uint32_t row) {
    const uint32_t count = bytesHolding(bits_, column_);
    return transferCode(imgPutBitmapRowPart(&bitmap, bytes(), row, column_, count), count);
  }

 private:
  int32_t bits_;
  uint32_t column_;
  std::array<uint8_t, 8 * kLongestPixel> eight_{};
};

}  // namespace vexo
