// Choosing palette indices for colours: by arithmetic for the built-in palettes, through a table for any other.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "kernel/palette/color_value.h"
#include "kernel/palette/dither.h"
#include "kernel/palette/palette.h"

namespace vexo {

// The depth of the smallest built-in palette that has so many colours.
uint32_t paletteDepthFor(uint32_t colors);

// The 6 x 6 x 6 colour cube, then black entries up to 256.
std::span<const RGBQUAD> colorCubePalette();

constexpr RGBQUAD clampedQuad(int32_t red, int32_t green, int32_t blue) {
  return rgbQuad(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
}

class Quantizer {
 public:
  // It makes a table of its own where it needs one and is lent none.
  Quantizer(std::span<const RGBQUAD> palette, uint32_t indexBits, InverseColorTable* lentTable);

  RGBQUAD colorOf(uint32_t index) const { return targetPalette_[index]; }

  uint32_t indexOf(RGBQUAD color) {
    const uint32_t red = color.rgbRed;
    const uint32_t green = color.rgbGreen;
    const uint32_t blue = color.rgbBlue;
    switch (kind_) {
      case Kind::blackAndWhite: return grayOf(color) >> 7;
      case Kind::fourGrays: return grayOf(color) >> 6;
      case Kind::rgb111: return (red >> 7) << 2 | (green >> 7) << 1 | blue >> 7;
      case Kind::vga: return brightVgaIndex(red >> 7, green >> 7, blue >> 7);
      case Kind::rgb221: return (red >> 6) << 3 | (green >> 6) << 1 | blue >> 7;
      case Kind::rgb222: return (red >> 6) << 4 | (green >> 6) << 2 | blue >> 6;
      case Kind::rgb232: return (red >> 6) << 5 | (green >> 5) << 2 | blue >> 6;
      case Kind::rgb332: return (red >> 5) << 5 | (green >> 5) << 2 | blue >> 6;
      case Kind::cube: return (red / kCubeStep * kCubeSide + green / kCubeStep) * kCubeSide + blue / kCubeStep;
      default: return lookUp(color);
    }
  }

  // Under an ordered method, with the pixel's value from the matrix.
  uint32_t indexOf(RGBQUAD color, uint8_t threshold) {
    if (kind_ == Kind::blackAndWhite) return threshold < grayOf(color);
    if (kind_ == Kind::vga) {
      return brightVgaIndex(threshold < color.rgbRed, threshold < color.rgbGreen, threshold < color.rgbBlue);
    }
    const int32_t offset = orderedOffsets_[threshold];
    return indexOf(clampedQuad(color.rgbRed + offset, color.rgbGreen + offset, color.rgbBlue + offset));
  }

  static constexpr uint32_t kCubeSide = 6;
  static constexpr uint32_t kCubeStep = 51;

 private:
  // A built-in palette's kind is its depth.
  enum class Kind : uint32_t { table, blackAndWhite, fourGrays, rgb111, vga, rgb221, rgb222, rgb232, rgb332, cube };

  static Kind kindOf(std::span<const RGBQUAD> palette);

  static uint32_t brightVgaIndex(bool red, bool green, bool blue) {
    constexpr uint32_t kBright = 8;
    const uint32_t index = blue << 2 | green << 1 | red;
    return index != 0 ? index + kBright : 0;
  }

  uint32_t lookUp(RGBQUAD color) {
    uint32_t& cell = table_->cells[InverseColorTable::keyOf(color)];
    // A lent table may have been filled for a longer palette.
    if (cell == 0 || cell > candidateCount_) cell = 1 + nearestToCell(color);
    return candidates_[cell - 1].rgbReserved;
  }

  uint32_t nearestToCell(RGBQUAD color) const;
  void gatherCandidates(std::span<const RGBQUAD> palette, uint8_t withheldFlags);

  Kind kind_;
  std::array<RGBQUAD, kMaxPaletteColors> targetPalette_{};
  std::array<RGBQUAD, kMaxPaletteColors> candidates_{};  // each with its index in the fourth byte
  uint32_t candidateCount_ = 0;
  std::array<int16_t, 256> orderedOffsets_{};
  std::unique_ptr<InverseColorTable> ownTable_;
  InverseColorTable* table_;
};

}  // namespace vexo
