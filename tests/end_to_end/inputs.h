// The kinds of video that the filter takes, each with its samples and the pictures that they show.
#pragma once

#include "clip_source.h"
#include "support/pictures.h"

namespace vexo::test {

enum class Input { rgb, rgbTopDown, gray, palette, vgry, vgryTopDown, yuy2, uyvy, jpeg, losslessJpeg };

struct Clip {
  VideoType type;
  std::vector<Bytes> samples;
  Picture shown;  // the frames, one below the other
};

// Lossless JPEG and JPEG samples are made by independent encoders. VGRY has twelve significant bits.
Clip makeClip(Input input, int width, int height, int frames = 2, bool noise = false);

// The parameters that follow a VGRY format's bitmap header. The bits of `present` say which of the optional ones count.
struct VgryHead {
  static constexpr uint32_t kHasRescale = 0x1, kHasWindow = 0x2;

  uint32_t lowBit = 0, highBit = 11, smallest = 0, largest = 4095;
  int32_t windowWidth = 0, windowCenter = 0;
  double intercept = 0, slope = 0;
  uint32_t present = 0, unused[3] = {};
};

VideoType vgryType(int width, int height, const VgryHead& head = {}, const std::vector<uint32_t>& lut = {});

BITMAPINFOHEADER& headerOf(VideoType& type);

}  // namespace vexo::test
