// What a row conversion has settled before it sees a pixel, and the three families of sources that carry it out.
#pragma once

#include <array>
#include <cstdint>

#include "color/rows/palette_matcher.h"
#include "color/rows/pixel_walk.h"
#include "kernel/descriptor/bit_range.h"
#include "platform/cpu.h"

namespace vexo::color {

// Depth 0 takes a byte a pixel.
constexpr uint32_t storedBits(int32_t depth) { return depth == 0 ? 8 : depth; }

enum class PixelKind { grayBytes, indices, deepGray, colors };

struct RowPlan {
  PixelKind sourceKind{};
  PixelKind destinationKind{};
  Packing from{};
  Packing to{};
  bool leavesWideRgb = false;
  bool entersWideRgb = false;
  platform::SimdLevel simd{};

  // The colour of every source value: a palette, the gray ramp or a LUT. Null for colours and for gray with no LUT.
  const RGBQUAD* sourceColors = nullptr;

  BitRange taken{};   // from a deep gray source
  BitRange placed{};  // in a deep gray destination
  bool hasDestinationRange = false;

  // From source index or gray level to destination index or gray level.
  std::array<uint8_t, 256> map{};
  bool mapIsIdentity = false;

  PaletteMatcher matcher;  // for what the map cannot hold: colours, and the entries of a LUT

  PixelWalk walk(uint8_t* row, uint32_t width) const { return {row, from, row, to, width}; }
};

void convertFromIndices(const RowPlan& plan, uint8_t* row, uint32_t width);  // and from gray bytes
void convertFromDeepGray(RowPlan& plan, uint8_t* row, uint32_t width);
void convertFromColors(RowPlan& plan, uint8_t* row, uint32_t width);

}  // namespace vexo::color
