// Bitmap headers and video formats for the recording tests.
#pragma once

#include "filter/recording/video_format.h"

namespace vexo::test {

inline BitmapHeader headerFor(uint32_t compression, int width, int height, uint16_t bits) {
  BitmapHeader header{{sizeof(BITMAPINFOHEADER), width, height, 1, bits, compression}};
  if (bits == 8) header.setGrayRamp();
  return header;
}

inline VideoFormat rgbFormat(int width, int height) {
  return {VideoSubtype::rgb24, headerFor(BI_RGB, width, height, 24)};
}

}  // namespace vexo::test
