#include "filter/recording/native_frame.h"

#include <immintrin.h>

#include <cstring>

namespace vexo {
namespace {

struct Rows {
  const uint8_t* first;
  ptrdiff_t stride;
  ptrdiff_t count;

  const uint8_t* operator[](ptrdiff_t index) const { return first + index * stride; }
};

Rows FlipBuffer(const Rows& rows) { return {rows[rows.count - 1], -rows.stride, rows.count}; }

// Exchanges five pixels at a step, for as long as a whole register fits. Gives the number of bytes done.
VEXO_AVX2 size_t exchangeByShuffle(uint8_t* destination, const uint8_t* source, size_t bytes) {
  constexpr size_t kStep = 15;
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  size_t done = 0;
  for (; done + sizeof(__m128i) <= bytes; done += kStep) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + done), _mm_shuffle_epi8(pixels, order));
  }
  return done;
}

void BGR_to_RGB(uint8_t* destination, const uint8_t* source, size_t bytes, platform::SimdLevel simd) {
  size_t at = simd == platform::SimdLevel::avx2 ? exchangeByShuffle(destination, source, bytes) : 0;
  for (; at < bytes; at += 3) {
    destination[at] = source[at + 2];
    destination[at + 1] = source[at + 1];
    destination[at + 2] = source[at];
  }
}

size_t rowBytesOf(const VideoFormat& format) {
  return static_cast<size_t>(packedBytes(format.frameWidth(), format.header.biBitCount));
}

}  // namespace

uint64_t nativeFrameBytes(const VideoFormat& format) { return uint64_t{format.frameHeight()} * rowBytesOf(format); }

void packNativeFrame(const VideoFormat& format, const uint8_t* sample, uint8_t* frame, platform::SimdLevel simd) {
  Rows rows{sample, static_cast<ptrdiff_t>(format.stride()), static_cast<ptrdiff_t>(format.frameHeight())};
  if (format.flipRows()) rows = FlipBuffer(rows);
  const size_t rowBytes = rowBytesOf(format);
  // Only 24-bit rows hold whole blue, green, red triples. YUV is always coded as JPEG and never comes here.
  const bool swapsRedAndBlue = format.header.biBitCount == 24;
  for (ptrdiff_t y = 0; y < rows.count; ++y, frame += rowBytes) {
    if (swapsRedAndBlue) {
      BGR_to_RGB(frame, rows[y], rowBytes, simd);
    } else {
      std::memcpy(frame, rows[y], rowBytes);
    }
  }
}

}  // namespace vexo
