// Pixels as channels that can be interpolated, all at once. Private to the folder.
//
// A format loads and stores a pixel of a row. Its channels go up to kMax, and its spline runs on them times
// kCubicScale.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "kernel/descriptor/descriptor.h"
#include "kernel/palette/direct_color.h"
#include "platform/row_layout.h"

namespace vexo::geometry {

using Channels = int32_t __attribute__((vector_size(16)));

struct PlainFormat {
  static constexpr int32_t kCubicScale = 1;

  // Whether the last lane is a flag that is carried along, and not a channel.
  static constexpr bool kHasFlag = false;

  explicit PlainFormat(const BitmapDesc&) {}
};

template <class Sample, size_t kCount>
struct WholeChannels : PlainFormat {
  static constexpr int32_t kMax = (1 << 8 * sizeof(Sample)) - 1;
  static constexpr size_t kBytes = kCount * sizeof(Sample);

  using PlainFormat::PlainFormat;

  Channels load(const uint8_t* row, size_t x) const {
    // In parts that the processor has loads for: putting three bytes together in memory would stall it.
    constexpr size_t kHead = std::bit_floor(kBytes);
    uint64_t head = 0;
    uint64_t tail = 0;
    std::memcpy(&head, row + x * kBytes, kHead);
    if constexpr (kHead < kBytes) {
      std::memcpy(&tail, row + x * kBytes + kHead, kBytes - kHead);
      head |= tail << 8 * kHead;
    }
    __m128i lanes = _mm_set_epi64x(0, static_cast<int64_t>(head));
    if constexpr (sizeof(Sample) == 1) lanes = _mm_unpacklo_epi8(lanes, _mm_setzero_si128());
    return std::bit_cast<Channels>(_mm_unpacklo_epi16(lanes, _mm_setzero_si128()));
  }

  void store(uint8_t* row, size_t x, Channels pixel) const {
#pragma GCC unroll 4
    for (size_t i = 0; i < kCount; ++i) {
      storeLittle<Sample>(row + x * kBytes + i * sizeof(Sample), static_cast<Sample>(pixel[i]));
    }
  }
};

struct Gray12 : PlainFormat {
  static constexpr int32_t kCubicScale = 16;
  static constexpr int32_t kMax = 0xFFF;

  using PlainFormat::PlainFormat;

  Channels load(const uint8_t* row, size_t x) const { return Channels{static_cast<int32_t>(getSample(row, x, 12))}; }
  void store(uint8_t* row, size_t x, Channels pixel) const { setSample(row, x, 12, pixel[0]); }
};

// Three channels of five bits, widened to eight, and the top bit.
struct Rgb555 : PlainFormat {
  static constexpr int32_t kMax = UINT8_MAX;
  static constexpr bool kHasFlag = true;

  using PlainFormat::PlainFormat;

  Channels load(const uint8_t* row, size_t x) const {
    const uint32_t word = getSample(row, x, 16);
    return Channels{widenFiveBits(word), widenFiveBits(word >> 5), widenFiveBits(word >> 10), word >> 15 != 0};
  }

  void store(uint8_t* row, size_t x, Channels pixel) const {
    const Channels fields = pixel >> 3;
    setSample(row, x, 16, fields[0] | fields[1] << 5 | fields[2] << 10 | pixel[3] << 15);
  }
};

// The sign is moved to bit 15 and inverted there, so that -1 lies next to 0. Results have it extended.
class SignedGray : public PlainFormat {
 public:
  static constexpr int32_t kMax = UINT16_MAX;

  explicit SignedGray(const BitmapDesc& bitmap)
      : PlainFormat(bitmap),
        bits_(bitmap.bitsPerPixel),
        shift_(kTopBit - (bitmap.highBit >= 0 && bitmap.highBit < bits_ ? bitmap.highBit : bits_ - 1)) {}

  Channels load(const uint8_t* row, size_t x) const {
    return Channels{static_cast<int16_t>(getSample(row, x, bits_) << shift_) - INT16_MIN};
  }

  void store(uint8_t* row, size_t x, Channels pixel) const {
    setSample(row, x, bits_, (pixel[0] + INT16_MIN) >> shift_);
  }

 private:
  static constexpr int32_t kTopBit = 15;

  int32_t bits_;
  int32_t shift_;
};

}  // namespace vexo::geometry
