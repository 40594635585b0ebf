/*
 * Translates one-word colours between bitmaps that may differ in depth, palette or gray format.
 * imgTranslateColor picks a path by the colour's form, and paths that end in an RGB value go
 * through fromRgb, which turns it into an index for a paletted target. imgCopyColorFields uses
 * this for two of the six fields, so the destination's depth, colour order, palette and LUT must
 * be in place before it is called.
 */
#include "kernel/palette/color_value.h"

#include <algorithm>
#include <optional>

#include "kernel/palette/color_search.h"
#include "kernel/palette/palette.h"

namespace vexo {
namespace {

constexpr uint32_t kColorKeyFlags = BMF_COLOR_KEY_A | BMF_COLOR_KEY_B;
constexpr size_t kTranslatedFields[] = {3, 4};

std::optional<RGBQUAD> entryOf(const BitmapDesc* bitmap, uint8_t index) {
  RGBQUAD entry{};
  return imgGetBitmapPalette(bitmap, index, 1, &entry) == SUCCESS ? std::optional(entry) : std::nullopt;
}

uint32_t fromRgb(const BitmapDesc& target, uint32_t color) {
  return isPaletted(target) ? COLOR_INDEX | imgFindNearestPaletteIndex(&target, color) : color;
}

uint32_t fromGrayLevel(const BitmapDesc& target, uint32_t color) {
  // The level keeps its high byte: 0x8000 becomes the RGB value 0x808080.
  if (target.colorOrder != PIXORDER_GRAY) return fromRgb(target, colorValueOf(quadOf(color)));
  if (!hasLut(target) || target.lutEntries == 0) return color;
  // The result can exceed 255, unlike a palette index. The search limit keeps it at 0xFFFE or
  // below, clear of the form byte.
  return COLOR_INDEX |
         findNearestColor(target.lut, std::min(target.lutEntries, kMostLutEntriesSearched), quadOf(color));
}

uint32_t fromIndex(const BitmapDesc& target, const BitmapDesc* source, uint32_t color) {
  const auto entry = entryOf(source, static_cast<uint8_t>(color));
  // An index whose source entry cannot be read becomes black.
  if (!entry) return fromRgb(target, 0);
  const auto sameIndex = entryOf(&target, static_cast<uint8_t>(color));
  // Keeping the index when both palettes agree there preserves the choice between duplicate
  // entries, which a search could change.
  return sameIndex && sameColor(*sameIndex, *entry) ? color : fromRgb(target, colorValueOf(*entry));
}

}  // namespace

uint32_t WINAPI imgTranslateColor(const BitmapDesc* target, const BitmapDesc* source, uint32_t color) {
  if (!target) return color;
  if (isGrayLevelColor(color)) return fromGrayLevel(*target, color);
  return isIndexColor(color) ? fromIndex(*target, source, color) : fromRgb(*target, color);
}

int32_t WINAPI imgCopyColorFields(BitmapDesc* destination, const BitmapDesc* source) {
  if (!destination || !source) return ERR_INVALID_PARAMETER;
  destination->flags = (destination->flags & ~kColorKeyFlags) | (source->flags & kColorKeyFlags);
  // The standard copy does not allow its output to start inside its input, so a bitmap copied onto
  // itself skips it.
  if (destination != source) std::ranges::copy(source->colorFields, destination->colorFields);
  for (const size_t field : kTranslatedFields) {
    // Reads the source's field again, because an index has to be resolved in the source's palette.
    destination->colorFields[field] = imgTranslateColor(destination, source, source->colorFields[field]);
  }
  return SUCCESS;
}

}  // namespace vexo
