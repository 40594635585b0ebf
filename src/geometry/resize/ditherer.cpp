/*
 * Dithers working rows to palette indices through a descriptor that describes those rows to the
 * kernel. A row may be dithered only once a width has been set successfully, and a new width stops
 * the old run before another starts.
 */
#include "geometry/resize/ditherer.h"

#include <algorithm>

#include "kernel/palette/dither.h"

namespace vexo::resize {

Ditherer::Ditherer(WorkingFormat format, uint32_t method, std::span<const RGBQUAD> palette, int32_t bits)
    : colors_(1u << bits), bits_(bits) {
  if (palette.empty()) palette = {imgGetFixedPalette(bits), colors_};
  // A palette longer than the index range is cut: at 4 bits, 20 colours become 16, while 10 stay
  // 10.
  colors_ = static_cast<uint32_t>(std::min<size_t>(palette.size(), colors_));
  std::copy_n(palette.begin(), colors_, palette_.begin());

  imgInitBitmapDesc(&rows_, sizeof rows_, 1, 1, format.bits());
  rows_.colorOrder = format.channels == 1 ? PIXORDER_GRAY : PIXORDER_BGR;
  rows_.ditherMethod = method;
  if (isPaletted(rows_)) {
    imgGetFixedPaletteColors(grays_.data(), 0);
    rows_.palette = grays_.data();
  }
}

Ditherer::~Ditherer() { imgStopDithering(&rows_); }

int32_t Ditherer::setWidth(int32_t width) {
  if (rows_.ditherContext && width == rows_.width) return SUCCESS;
  imgStopDithering(&rows_);
  rows_.width = width;
  return imgStartDithering(&rows_, palette_.data(), colors_, bits_, nullptr);
}

int32_t Ditherer::dither(const uint8_t* row, uint8_t* indices) { return imgDitherRow(&rows_, row, indices); }

}  // namespace vexo::resize
