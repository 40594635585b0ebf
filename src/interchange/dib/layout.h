// What a DIB's header says, whichever version it is, and where its parts lie.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "display/dib_header.h"
#include "geometry/perspective.h"
#include "kernel/descriptor/descriptor.h"

namespace vexo::interchange {

inline constexpr uint32_t kV4HeaderSize = 108;
inline constexpr uint32_t kV5HeaderSize = 124;

struct Dib {
  int32_t width = 0;   // above 0
  int32_t height = 0;  // above 0
  bool topDown = false;
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t compression = BI_RGB;
  uint32_t imageSize = 0;  // the length of compressed pixels
  POINT pixelsPerMeter{};
  ColorMasks masks{};  // for BI_BITFIELDS

  // Up to 8 bits: no more entries than the pixels can name.
  std::span<const uint8_t> colorTable;
  uint32_t colorEntryBytes = sizeof(RGBQUAD);
};

struct PackedDib : Dib {
  // From the first pixel to the end of the block, which may come too early.
  std::span<const uint8_t> pixels;
};

// Trusts that the masks and the colour table are where the header says. Nothing for a picture without pixels.
std::optional<Dib> readDibHeader(const BITMAPINFOHEADER* header);

// Trusts nothing. Nothing also when the header, the masks or the table do not fit the block.
std::optional<PackedDib> readPackedDib(std::span<const uint8_t> block);

// Gives a bitmap of up to 8 bits the DIB's colours.
int32_t attachColorTable(BitmapDesc& bitmap, const Dib& dib);

constexpr bool isPlainDibDepth(int32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// A DIB's rows run from the left, and are stacked downward or upward.
inline bool hasDibPerspective(const BitmapDesc& bitmap) { return runsFromLeft(bitmap.viewPerspective); }

// Rounded to the nearest.
int32_t toDotsPerInch(int32_t pixelsPerMeter);
int32_t toPixelsPerMeter(int32_t dotsPerInch);

}  // namespace vexo::interchange
