/*
 * Looks colours up in tables by linear search, exactly or by squared RGB distance, and builds
 * index maps from one table to another. Exact matches and distances leave the fourth byte of an
 * entry out. imgFindNearestColor has its own rules for ties and for black and white, while
 * imgFindNearestPaletteIndex takes the first of the nearest, so the two can give different indexes
 * for the same table.
 */
#include "kernel/palette/color_search.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>

#include "kernel/palette/color_value.h"
#include "kernel/palette/palette.h"

namespace vexo {
namespace {

// At most 3 * 255 * 255 = 195075, so the first entry beats the UINT32_MAX that a search starts
// from.
uint32_t squaredDistance(RGBQUAD a, RGBQUAD b) {
  const int red = a.rgbRed - b.rgbRed;
  const int green = a.rgbGreen - b.rgbGreen;
  const int blue = a.rgbBlue - b.rgbBlue;
  return red * red + green * green + blue * blue;
}

// Equal for colours whose channels rank alike.
uint32_t channelPattern(RGBQUAD color) {
  // Bit 2 tells that red is below blue, bit 1 that green is the lowest and bit 0 that green is the
  // highest. Equal channels set no bit. Red 200, green 100, blue 50 gives 0; with red and blue
  // swapped it gives 4.
  const auto [low, high] = std::minmax(color.rgbRed, color.rgbBlue);
  return (color.rgbRed < color.rgbBlue) << 2 | (color.rgbGreen < low) << 1 | (color.rgbGreen > high);
}

}  // namespace

uint32_t WINAPI imgFindExactColor(const RGBQUAD* colors, uint32_t count, uint8_t red, uint8_t green, uint8_t blue) {
  for (uint32_t i = 0; colors && i < count; ++i) {
    if (sameColor(colors[i], rgbQuad(red, green, blue))) return i;
  }
  return COLOR_NOT_FOUND;
}

uint32_t WINAPI imgFindNearestColor(const RGBQUAD* colors, uint32_t count, uint8_t red, uint8_t green, uint8_t blue) {
  // A null table gives index 0, but an empty one gives COLOR_NOT_FOUND.
  if (!colors) return 0;
  if (count == 0) return COLOR_NOT_FOUND;
  const RGBQUAD wanted = rgbQuad(red, green, blue);
  // White belongs at the end of a table, and black at its start, even where they occur in between too.
  const bool isWhite = sameColor(wanted, grayQuad(UINT8_MAX));
  const bool isBlack = sameColor(wanted, grayQuad(0));
  const bool atEnd = sameColor(wanted, colors[count - 1]);
  // Black at both ends falls through to the loop, which stops at entry 0.
  if (atEnd && (isWhite || (isBlack && !sameColor(wanted, colors[0])))) return count - 1;

  const uint32_t pattern = channelPattern(wanted);
  uint32_t best = 0;
  uint32_t least = UINT32_MAX;
  for (uint32_t i = 0; i < count && least > 0; ++i) {
    const uint32_t distance = squaredDistance(colors[i], wanted);
    // A later tie wins if its pattern matches. For gray 10, the entries (10, 12, 10) and (12, 10,
    // 10) are both at distance 4; the second has the gray's pattern 0 and is chosen.
    if (distance < least || (distance == least && channelPattern(colors[i]) == pattern)) {
      best = i;
      least = distance;
    }
  }
  return best;
}

uint32_t WINAPI imgFindNearestPaletteIndex(const BitmapDesc* bitmap, COLORREF color) {
  if (!bitmap) return 0;
  const RGBQUAD wanted = rgbQuad(color, color >> 8, color >> 16);
  const auto palette = paletteOf(*bitmap);
  const auto nearest = std::ranges::min_element(palette, std::less(),
                                                [wanted](RGBQUAD entry) { return squaredDistance(entry, wanted); });
  // An empty palette gives 0, since the search then returns its beginning.
  return static_cast<uint32_t>(nearest - palette.begin());
}

BOOL WINAPI imgMapPalette(const RGBQUAD* source, uint32_t sourceCount, const RGBQUAD* target, uint32_t targetCount,
                          uint8_t* map) {
  // Two null tables are both the grays, so the answer is TRUE and the map is not written.
  if (!source && !target) return TRUE;
  if (!map) return FALSE;
  // Equal tables skip the search, which would merge duplicates: with the same red at 2 and 5,
  // entry 5 would map to 2. The comparison includes the fourth byte.
  const bool sameTable =
      source && target && targetCount >= sourceCount && std::memcmp(source, target, sourceCount * sizeof *source) == 0;
  bool identity = true;
  for (uint32_t i = 0; i < (source ? sourceCount : kMaxPaletteColors); ++i) {
    const RGBQUAD color = source ? source[i] : grayQuad(i);
    if (sameTable) {
      map[i] = i;
    } else {
      // Without a target the gray value is itself the index.
      map[i] = target ? findNearestColor(target, targetCount, color) : grayOf(color);
    }
    identity = identity && map[i] == i;
  }
  return identity;
}

}  // namespace vexo
