/*
 * Integer arithmetic for scaling, byte offsets, DIB headers and rectangles. It works on its
 * arguments alone and keeps no state. Products are formed in 64 bits, so that they are complete
 * before the division.
 */
#include "kernel/descriptor/dimensions.h"

#include <algorithm>
#include <cstdlib>

#include "kernel/descriptor/descriptor.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

// Rounds up to the next DIB depth: 2 gives 4, 5 gives 8, and both 16 and 32 give 24.
uint16_t dibDepthFor(int32_t bits) {
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  return bits <= 8 ? 8 : 24;
}

}  // namespace

int32_t mulDiv(int32_t value, int32_t numerator, int32_t denominator) {
  if (denominator == 0) return -1;
  const int64_t product = int64_t{value} * numerator;
  const int64_t divisor = std::abs(int64_t{denominator});
  // Adding half the divisor to the magnitude rounds halves outward: 7 / 2 becomes (7 + 1) / 2 = 4,
  // and -7 / 2 becomes -4. A true result of -1 looks the same as the error value.
  const int64_t magnitude = (std::abs(product) + divisor / 2) / divisor;
  if (magnitude > INT32_MAX) return -1;
  return static_cast<int32_t>((product < 0) != (denominator < 0) ? -magnitude : magnitude);
}

// Pixel 3 of a 12-bit row starts at bit 36, so the result is 4. An unsupported depth returns the
// pixel number itself.
uint32_t WINAPI imgBytesForPixels(int32_t bitsPerPixel, uint32_t pixels) {
  return isValidDepth(bitsPerPixel) ? static_cast<uint32_t>(uint64_t{pixels} * bitsPerPixel / 8) : pixels;
}

uint32_t WINAPI imgCalcImageSize(uint32_t width, uint32_t height, uint32_t bits) {
  const auto layout = imageLayout(width, height, static_cast<int32_t>(bits));
  return layout ? layout->size : 0;
}

uint32_t WINAPI imgFillBitmapInfoHeader(BITMAPINFOHEADER* header, uint32_t width, uint32_t height, int32_t bits) {
  if (!header) return 0;
  // The size below is computed from this depth, not from `bits`, so it matches the header's rows.
  const uint16_t depth = dibDepthFor(bits);
  *header = {.biSize = sizeof *header,
             .biWidth = static_cast<LONG>(width),
             .biHeight = static_cast<LONG>(height),
             .biPlanes = 1,
             .biBitCount = depth,
             .biSizeImage = imgCalcImageSize(width, height, depth)};
  return header->biSizeImage;
}

BOOL WINAPI imgIntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  *out = {std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
          std::min(a->bottom, b->bottom)};
  // Rectangles that do not meet leave crossed edges in `out`, not zeros.
  return out->left < out->right && out->top < out->bottom;
}

}  // namespace vexo
