// The palette that a change of depth aims at.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "color/palette/inverse_table.h"
#include "kernel/palette/palette.h"

namespace vexo::color {

// The arguments that the changes of a bitmap and of a list have in common.
struct DepthRequest {
  int32_t bits;
  uint32_t flags;
  RGBQUAD* palette;
  HPALETTE paletteHandle;
  uint32_t colors;

  bool wantsPalette() const { return bits <= 8; }

  // The flags that say where the palette comes from.
  uint32_t paletteFlags() const;

  // Checks the depth and the palettes, and completes the number of colours.
  int32_t settle();
};

struct TargetPalette {
  std::array<RGBQUAD, kMaxPaletteColors> entries{};
  uint32_t colors = 0;
  bool exact = false;       // it has every colour of the picture, so nothing needs dithering
  OwnedInverseTable table;  // may be null
};

// One of the histogram palette functions, bound to its bitmap or list.
using PaletteBuilder =
    std::function<int32_t(RGBQUAD* palette, uint32_t* count, InverseColorTable** table, uint32_t* reduced)>;

// Keeps the request's fixed entries, has `build` choose the free ones, and writes those back to the request's array.
int32_t optimizePalette(const DepthRequest& request, const PaletteBuilder& build, TargetPalette& target);

// By the request's flags. Only an optimised palette calls `build`.
int32_t choosePalette(const DepthRequest& request, const PaletteBuilder& build, TargetPalette& target);

}  // namespace vexo::color
