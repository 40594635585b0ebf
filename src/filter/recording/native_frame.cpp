#include "filter/recording/native_frame.h"

#include <cstring>

#include "color/rows/direct_paths.h"

namespace vexo {
namespace {

constexpr uint32_t kRgbBits = 24;

struct Rows {
  const uint8_t* first;
  ptrdiff_t stride;
  ptrdiff_t count;

  const uint8_t* operator[](ptrdiff_t index) const { return first + index * stride; }
};

Rows FlipBuffer(const Rows& rows) { return {rows[rows.count - 1], -rows.stride, rows.count}; }

size_t rowBytesOf(const VideoFormat& format) {
  return static_cast<size_t>(packedBytes(format.frameWidth(), format.header.biBitCount));
}

}  // namespace

uint64_t nativeFrameBytes(const VideoFormat& format) { return uint64_t{format.frameHeight()} * rowBytesOf(format); }

void packNativeFrame(const VideoFormat& format, const uint8_t* sample, uint8_t* frame, platform::SimdLevel simd) {
  Rows rows{sample, static_cast<ptrdiff_t>(format.stride()), static_cast<ptrdiff_t>(format.frameHeight())};
  if (format.flipRows()) rows = FlipBuffer(rows);
  const size_t rowBytes = rowBytesOf(format);
  // YUV never comes here: it is always coded as JPEG.
  const bool swapsRedAndBlue = format.header.biBitCount == kRgbBits;
  for (ptrdiff_t y = 0; y < rows.count; ++y, frame += rowBytes) {
    std::memcpy(frame, rows[y], rowBytes);
    if (swapsRedAndBlue) color::reorderBytes({frame, format.frameWidth(), simd}, kRgbBits, kRgbBits, true);
  }
}

}  // namespace vexo
