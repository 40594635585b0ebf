/*
 * Fills a descriptor from a size and a depth, taking the row layout from imageLayout and the
 * resolution and dither method from the thread's settings. It allocates no pixels, and it
 * overwrites the record without freeing what that pointed to.
 */
#include "kernel/descriptor/descriptor.h"

#include "kernel/base/thread_settings.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

// 16 bits count as colour here, so isDeepGray is false for such a bitmap until its order is
// changed to gray.
uint32_t usualOrder(int32_t bits) {
  if (bits <= 8) return PIXORDER_RGB;
  return bits == 12 ? PIXORDER_GRAY : PIXORDER_BGR;
}

}  // namespace

int32_t resolutionOrDefault(int32_t resolution) { return resolution > 0 ? resolution : DEFAULT_RESOLUTION; }

int32_t WINAPI imgInitBitmapDesc(BitmapDesc* bitmap, uint32_t structSize, int32_t width, int32_t height,
                                 int32_t bitsPerPixel) {
  if (!bitmap) return ERR_INVALID_PARAMETER;
  if (structSize != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
  // An unsupported depth empties the record even when the call fails; a failed layout further down
  // leaves it untouched.
  if (!isValidDepth(bitsPerPixel)) {
    *bitmap = {};
    return width == 0 && height == 0 && bitsPerPixel == 0 ? SUCCESS : ERR_INVALID_BITS;
  }
  const auto layout = imageLayout(width, height, bitsPerPixel);
  if (!layout) return ERR_INVALID_PARAMETER;
  // Members not named below take their defaults. For 8 bits this gives 256 colours and significant
  // bits 0 to 7.
  const ThreadSettings& settings = threadSettings();
  *bitmap = {
      .width = width,
      .height = height,
      .bitsPerPixel = bitsPerPixel,
      .bytesPerLine = layout->stride,
      .colors = bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0,
      .viewPerspective = PERSP_BOTTOM_LEFT,
      .colorOrder = usualOrder(bitsPerPixel),
      .dataSize = layout->size,
      .ditherMethod = settings.defaultDitherMethod,
      .xResolution = resolutionOrDefault(settings.defaultXResolution),
      .yResolution = resolutionOrDefault(settings.defaultYResolution),
      .highBit = bitsPerPixel - 1,
      .displayHighBit = bitsPerPixel - 1,
      .paintGamma = kNeutralGamma,
  };
  return SUCCESS;
}

}  // namespace vexo
