// Pixels of 16 or 32 bits whose channels are given by masks.
#pragma once

#include <array>
#include <cstdint>

#include "interchange/dib/layout.h"
#include "kernel/descriptor/bit_range.h"

namespace vexo::interchange {

// Brings such pixels to the toolkit's own layouts: 5-5-5, or a byte to a channel.
class BitFields {
 public:
  static bool accepts(const Dib& dib);

  explicit BitFields(const Dib& accepted);

  // That of the converted pixels.
  uint32_t colorOrder() const { return colorOrder_; }

  // In place. Pixels that are in one of those layouts already are not touched.
  void convert(uint8_t* row, uint32_t width) const;

 private:
  template <class Pixel>
  void repack(uint8_t* row, uint32_t width) const;

  uint32_t bits_;
  uint32_t colorOrder_;
  bool native_;
  std::array<BitRange, 3> fields_{};
};

}  // namespace vexo::interchange
