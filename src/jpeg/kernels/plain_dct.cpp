/*
 * Runs the scalar forward and inverse 8x8 transforms together with quantisation, and holds a copy
 * routine for aligned destinations. Going forward, rows are transformed first and transposed into
 * columns, whose results are quantised into zigzag order. Going back, row-major coefficients are
 * scaled up, then columns are transformed before rows. The small helpers must stay ahead of the
 * included flow, which is compiled inside this namespace. A shift or a lambda carries the
 * difference between 8-bit and 12-bit frames.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include "jpeg/kernels/levels.h"

#define VEXO_KERNEL inline

namespace vexo::jpeg::plain {
namespace {

// Rounds down for negative values too: half(-3) is -2.
constexpr auto half(auto v) { return v >> 1; }
constexpr auto even(auto v) { return v & ~1; }

// Factors are in 32768ths and ties round up: with 16384, 5 gives 3 and -5 gives -2. The product
// must fit 32 bits.
template <int kFactor>
constexpr int32_t scaled(int32_t v) {
  return (v * kFactor + (1 << 14)) >> 15;
}

// The inverse transform has 64 bits, which neither 12-bit samples nor hostile coefficients can overflow.
template <int kFactor>
constexpr int64_t scaled4(int64_t v) {
  return (v * kFactor + (1 << 12)) >> 13;
}

#include "jpeg/kernels/dct_flow_inl.h"

template <int kShift>
void forwardDct(const int16_t* samples, uint32_t count, const ForwardQuantiser& quantiser, Block* blocks) {
  for (uint32_t b = 0; b < count; ++b, samples += kBlockSide) {
    int32_t rows[kBlockSide][kBlockSide], columns[kBlockSide][kBlockSide];
    for (uint32_t y = 0; y < kBlockSide; ++y) {
      std::copy_n(samples + y * kSpanWidth, kBlockSide, rows[y]);
      forwardRow(rows[y]);
      for (uint32_t x = 0; x < kBlockSide; ++x) columns[x][y] = rows[y][x];
    }
    for (auto& column : columns) forwardColumn(column);
    for (uint32_t k = 0; k < kBlockSize; ++k) {
      const uint32_t i = kNaturalOrder[k];
      // The columns are transposed, so x is the first index here, while the multipliers are
      // row-major.
      const int32_t product = columns[i % kBlockSide][i / kBlockSide] * quantiser.multipliers[i];
      // Half the divisor is added to round to nearest: at a shift of 15, a product of 49152 stands
      // for 1.5 and gives 2.
      blocks[b][k] = static_cast<int16_t>((product + (1 << (kShift - 1))) >> kShift);
    }
  }
}

template <class ToSample>
void inverseDct(const Block* blocks, uint32_t count, const InverseQuantiser& quantiser, int16_t* samples,
                ToSample toSample) {
  for (uint32_t b = 0; b < count; ++b, samples += kBlockSide) {
    int64_t rows[kBlockSide][kBlockSide];
    for (uint32_t x = 0; x < kBlockSide; ++x) {
      int64_t column[kBlockSide];
      for (uint32_t y = 0; y < kBlockSide; ++y) {
        const uint32_t i = y * kBlockSide + x;
        // The steps have 15 fractional bits: at DC with step 16, a coefficient of 3 times 2097152
        // becomes 192.
        column[y] = (blocks[b][i] * quantiser.steps[i] + (1 << 14)) >> 15;
      }
      inversePass(column);
      for (uint32_t y = 0; y < kBlockSide; ++y) rows[y][x] = column[y];
    }
    for (uint32_t y = 0; y < kBlockSide; ++y) {
      inversePass(rows[y]);
      std::ranges::transform(rows[y], samples + y * kSpanWidth, toSample);
    }
  }
}

}  // namespace

void jpgForwardDct(const int16_t* samples, uint32_t count, const ForwardQuantiser& quantiser, Block* blocks) {
  forwardDct<kQuantiserShift8>(samples, count, quantiser, blocks);
}

void jpgForwardDct12(const int16_t* samples, uint32_t count, const ForwardQuantiser& quantiser, Block* blocks) {
  forwardDct<kQuantiserShift12>(samples, count, quantiser, blocks);
}

void jpgInverseDct(const Block* blocks, uint32_t count, const InverseQuantiser& quantiser, int16_t* samples) {
  // Clamping to -4096 to 4095 before the multiplication by 8 keeps the sample within 16 bits.
  inverseDct(blocks, count, quantiser, samples,
             [](int64_t v) { return static_cast<int16_t>(8 * std::clamp<int64_t>(v, INT16_MIN / 8, INT16_MAX / 8)); });
}

void jpgInverseDct12(const Block* blocks, uint32_t count, const InverseQuantiser& quantiser, int16_t* samples) {
  inverseDct(blocks, count, quantiser, samples,
             [](int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(half(v), INT16_MIN, INT16_MAX)); });
}

}  // namespace vexo::jpeg::plain

namespace vexo::jpeg {

void jpgCopyAligned32(uint8_t* destination, const uint8_t* source, size_t count) {
  constexpr size_t kAlignment = 32;
  // The negated address modulo 32 is the distance to the next boundary. For an address 5 past one,
  // 100 bytes go as 27, 64 and 9. The minimum covers copies that end before the boundary.
  const size_t lead = std::min(-reinterpret_cast<uintptr_t>(destination) % kAlignment, count);
  size_t i = 0;
  for (; i < lead; ++i) destination[i] = source[i];
  for (; count - i >= kAlignment; i += kAlignment) {
    std::memcpy(std::assume_aligned<kAlignment>(destination + i), source + i, kAlignment);
  }
  for (; i < count; ++i) destination[i] = source[i];
}

}  // namespace vexo::jpeg
