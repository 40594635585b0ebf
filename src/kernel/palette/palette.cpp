/*
 * Builds the fixed palettes at compile time and manages the colour table that belongs to a bitmap.
 * Fixed palettes are given out as pointers to static tables, as entries copied to a caller's
 * buffer, or as new global blocks, and the setters attach such a block to the bitmap together with
 * its count. A null palette counts as empty through paletteOf, whatever the count says. The
 * functions at the end tell whether a table is gray and from which extreme it starts.
 */
#include "kernel/palette/palette.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "kernel/base/memory.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/color_value.h"

namespace vexo {
namespace {

using Table = std::array<RGBQUAD, kMaxPaletteColors>;

constexpr uint32_t kWhite = 255;

// The 64-bit parameter takes signed and unsigned depths unchanged, so neither a negative nor a
// huge one can wrap into the range.
constexpr bool isPaletteDepth(int64_t bits) { return bits >= 1 && bits <= 8; }

constexpr Table grayRamp(uint32_t bits) {
  Table table{};
  const uint32_t last = (1u << bits) - 1;
  // Two bits give 0, 85, 170 and 255; the entries after the last stay zero.
  for (uint32_t i = 0; i <= last; ++i) table[i] = grayQuad(kWhite * i / last);
  return table;
}

// An index is the three channels' fields, red highest.
constexpr Table colorBox(uint32_t redBits, uint32_t greenBits, uint32_t blueBits) {
  const auto level = [](uint32_t field, uint32_t bits) {
    const uint32_t last = (1u << bits) - 1;
    // Half the divisor is added to round to the nearest level: with 3 bits, field 2 gives (510 +
    // 3) / 7 = 73, not 72. The mask lets callers pass an index that still has higher fields in it.
    return (kWhite * (field & last) + last / 2) / last;
  };
  Table table{};
  for (uint32_t i = 0; i < 1u << (redBits + greenBits + blueBits); ++i) {
    // With 3, 3 and 2 bits, index 37 has 1 in each field, which gives red 36, green 36 and blue
    // 85.
    table[i] =
        rgbQuad(level(i >> (greenBits + blueBits), redBits), level(i >> blueBits, greenBits), level(i, blueBits));
  }
  return table;
}

// Eight dark colours and eight bright ones, red lowest, with light gray in the place of a second black.
constexpr Table vgaColors() {
  constexpr uint32_t kDarkColors = 8;
  constexpr uint32_t kDark = 128;
  constexpr uint32_t kLightGray = 192;
  Table table{};
  for (uint32_t i = 0; i < 2 * kDarkColors; ++i) {
    const uint32_t level = i < kDarkColors ? kDark : kWhite;
    table[i] = rgbQuad(level * (i & 1), level * (i >> 1 & 1), level * (i >> 2 & 1));
  }
  table[kDarkColors] = grayQuad(kLightGray);
  return table;
}

// By depth.
constexpr Table kFixedPalettes[] = {grayRamp(8),       grayRamp(1),       grayRamp(2),
                                    colorBox(1, 1, 1), vgaColors(),       colorBox(2, 2, 1),
                                    colorBox(2, 2, 2), colorBox(2, 3, 2), colorBox(3, 3, 2)};

bool isGray(RGBQUAD color) { return color.rgbRed == color.rgbGreen && color.rgbGreen == color.rgbBlue; }

// Red alone is enough, because both callers have checked that the entries are gray.
GrayKind kindStartingAt(RGBQUAD lowest) {
  if (lowest.rgbRed == 0) return GRAY_RISING;
  return lowest.rgbRed == kWhite ? GRAY_FALLING : GRAY_UNORDERED;
}

GrayKind grayKindOfLut(const BitmapDesc& bitmap) {
  const auto range = significantBits(bitmap, std::min(bitmap.bitsPerPixel, 16));
  if (!range || bitmap.lutEntries == 0) return GRAY_NONE;
  if (!std::all_of(bitmap.lut, bitmap.lut + std::min(range->mask + 1, bitmap.lutEntries), isGray)) return GRAY_NONE;
  // In two's complement the lowest signed sample has only its top bit set, so in a LUT of 256
  // entries -128 stands at 128. This one entry decides the kind; the order of the others is not
  // checked.
  return kindStartingAt(bitmap.lut[bitmap.flags & BMF_SIGNED ? bitmap.lutEntries / 2 : 0]);
}

int32_t attach(BitmapDesc& bitmap, RGBQUAD* palette, uint32_t colors) {
  if (!palette) return ERR_NO_MEMORY;
  bitmap.palette = palette;
  bitmap.colors = colors;
  return SUCCESS;
}

}  // namespace

const RGBQUAD* WINAPI imgGetFixedPalette(int32_t bits) {
  return isPaletteDepth(bits) ? kFixedPalettes[bits].data() : nullptr;
}

int32_t WINAPI imgGetFixedPaletteColors(RGBQUAD* out, uint32_t bits) {
  if (!out || bits > 8) return ERR_INVALID_PARAMETER;
  // Entry 0 holds 256 grays, so the output needs room for 256 entries at 0 bits as at 8, and for
  // 16 at 4 bits.
  std::copy_n(kFixedPalettes[bits].data(), bits == 0 ? kMaxPaletteColors : 1u << bits, out);
  return SUCCESS;
}

RGBQUAD* WINAPI imgCopyFixedPalette(uint32_t bits) {
  bits = std::max(bits, 1u);
  return isPaletteDepth(bits) ? imgCopyColorTable(kFixedPalettes[bits].data(), 1u << bits) : nullptr;
}

RGBQUAD* WINAPI imgCreateGrayPalette(int32_t bits) {
  if (bits == 0) bits = 8;
  // The temporary ramp lives until the end of the full expression, so its pointer holds while the
  // copy is made.
  return isPaletteDepth(bits) ? imgCopyColorTable(grayRamp(bits).data(), 1u << bits) : nullptr;
}

RGBQUAD* WINAPI imgCopyColorTable(const RGBQUAD* colors, uint32_t count) {
  if (!colors || count > kMaxPaletteColors) return nullptr;
  auto* copy = static_cast<RGBQUAD*>(imgGlobalAlloc(count * sizeof(RGBQUAD)));
  if (copy) std::copy_n(colors, count, copy);
  return copy;
}

int32_t WINAPI imgSetGrayPalette(BitmapDesc* bitmap) {
  if (!bitmap) return ERR_INVALID_PARAMETER;
  if (!isPaletteDepth(bitmap->bitsPerPixel)) return ERR_INVALID_BITS;
  return attach(*bitmap, imgCreateGrayPalette(bitmap->bitsPerPixel), 1u << bitmap->bitsPerPixel);
}

int32_t WINAPI imgSetFixedPalette(BitmapDesc* bitmap) {
  if (!bitmap) return ERR_INVALID_PARAMETER;
  const int bits = std::countr_zero(bitmap->colors);
  // Trailing zeros give the depth only for a power of two: 16 and 48 both have 4. A count of zero
  // has 32 and fails both tests.
  if (!std::has_single_bit(bitmap->colors) || !isPaletteDepth(bits)) return 0;
  return attach(*bitmap, imgCopyFixedPalette(bits), bitmap->colors);
}

BOOL WINAPI imgReplaceBitmapPalette(BitmapDesc* bitmap, const RGBQUAD* colors, uint32_t count) {
  if (!bitmap) return FALSE;
  // Copying before the old block is freed lets the colours come from this bitmap's own palette,
  // and a failed copy changes nothing. Null colours remove the palette but leave the count.
  RGBQUAD* copy = imgCopyColorTable(colors, count);
  if (colors && !copy) return FALSE;
  imgGlobalFree(std::exchange(bitmap->palette, copy));
  if (copy) bitmap->colors = count;
  return TRUE;
}

int32_t WINAPI imgCopyBitmapPalette(BitmapDesc* destination, const BitmapDesc* source) {
  if (!destination || !source) return ERR_INVALID_PARAMETER;
  if (checkDescriptor(destination) != SUCCESS || checkDescriptor(source) != SUCCESS) return ERR_STRUCT_SIZE;
  // The replacement leaves the count alone when there is nothing to copy, so it is cleared here.
  if (!source->palette) destination->colors = 0;
  return imgReplaceBitmapPalette(destination, source->palette, source->colors);
}

uint32_t WINAPI imgGetBitmapColors(const BitmapDesc* bitmap, uint32_t start, uint32_t count, RGBQUAD* out) {
  if (!bitmap || !out || start >= paletteOf(*bitmap).size()) return 0;
  // The start is below the count by now, so the subtraction cannot wrap: with 16 colours, a
  // request for 20 from position 10 becomes 6.
  count = std::min(count, bitmap->colors - start);
  std::copy_n(bitmap->palette + start, count, out);
  return count;
}

int32_t WINAPI imgGetBitmapPalette(const BitmapDesc* bitmap, uint32_t start, uint32_t count, RGBQUAD* out) {
  if (const int32_t code = checkDescriptor(bitmap, ERR_NOT_ALLOCATED); code != SUCCESS) return code;
  if (count == 0 || !isPaletted(*bitmap)) return ERR_INVALID_PARAMETER;
  // A request that runs past the end copies the entries there are and still gives an error.
  return imgGetBitmapColors(bitmap, start, count, out) == count ? SUCCESS : ERR_INVALID_PARAMETER;
}

int32_t WINAPI imgSetBitmapPalette(BitmapDesc* bitmap, int32_t start, uint32_t count, const RGBQUAD* colors) {
  if (const int32_t code = checkAllocated(bitmap); code != SUCCESS) return code;
  // The sum is formed in 64 bits, so a large count cannot wrap past the check.
  if (!isPaletted(*bitmap) || !bitmap->palette || start < 0 || int64_t{start} + count > bitmap->colors) {
    return ERR_INVALID_PARAMETER;
  }
  if (!colors && count > 0) return ERR_INVALID_PARAMETER;
  std::copy_n(colors, count, bitmap->palette + start);
  return SUCCESS;
}

BOOL WINAPI imgIsBitmapPalette(const BitmapDesc* bitmap, const RGBQUAD* colors, uint32_t count) {
  if (!bitmap) return FALSE;
  const auto shared = paletteOf(*bitmap).first(std::min<size_t>(count, paletteOf(*bitmap).size()));
  return shared.empty() || (colors && std::equal(shared.begin(), shared.end(), colors, sameColor));
}

// The step is a whole number, so only some sizes have a ramp that ends at the other extreme.
int32_t WINAPI imgClassifyGrayTable(const RGBQUAD* colors, uint32_t count) {
  if (!colors || count == 0) return ERR_INVALID_PARAMETER;
  if (!std::all_of(colors, colors + count, isGray)) return GRAY_NONE;
  const GrayKind kind = kindStartingAt(colors[0]);
  for (uint32_t i = 1; i < count; ++i) {
    // With 16 entries the step is 255 / 15 = 17 and the ramp ends at 255; with 100 it is 2 and the
    // ramp ends at 198. A single entry skips the loop, and so the division by zero.
    const uint32_t rise = i * (kWhite / (count - 1));
    if (colors[i].rgbRed != (kind == GRAY_RISING ? rise : kWhite - rise)) return GRAY_UNORDERED;
  }
  return kind;
}

int32_t WINAPI imgGetGrayKind(const BitmapDesc* bitmap) {
  if (const int32_t code = checkDescriptor(bitmap); code != SUCCESS) return code;
  if (bitmap->colorOrder == PIXORDER_GRAY) return hasLut(*bitmap) ? grayKindOfLut(*bitmap) : GRAY_RISING;
  if (!isPaletted(*bitmap) || paletteOf(*bitmap).empty()) return GRAY_NONE;
  return imgClassifyGrayTable(bitmap->palette, bitmap->colors);
}

}  // namespace vexo
