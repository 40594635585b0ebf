// A sample's rows as native Pixel Data holds them: from the top, red first, without padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "filter/recording/video_format.h"
#include "platform/cpu.h"

namespace vexo {

uint64_t nativeFrameBytes(const VideoFormat& format);

// The sample is only read: it belongs to the upstream filter, which may show it or hand it to others too.
void packNativeFrame(const VideoFormat& format, const uint8_t* sample, uint8_t* frame,
                     platform::SimdLevel simd = platform::bestSimdLevel());

}  // namespace vexo
