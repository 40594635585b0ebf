// The transforms on 16-bit lanes, once for both vector levels. A level includes this inside its namespace, after its
// Lanes and their operations. Each 128 bits of a Lanes hold a row of another block.
#pragma once

#define VEXO_UNROLL _Pragma("GCC unroll 8")

inline constexpr uint32_t kLanes = sizeof(Lanes) / sizeof(int16_t);
inline constexpr uint32_t kBlocksAtOnce = kLanes / kBlockSide;

VEXO_KERNEL Lanes splat(int value) { return Lanes{} + static_cast<uint16_t>(value); }

VEXO_KERNEL Lanes load(const void* source) {
  Lanes lanes;
  __builtin_memcpy(&lanes, source, sizeof lanes);
  return lanes;
}

VEXO_KERNEL void store(void* dest, Lanes lanes) { __builtin_memcpy(dest, &lanes, sizeof lanes); }

VEXO_KERNEL Lanes shiftDown(Lanes v, int bits) { return Lanes(SignedLanes(v) >> bits); }
VEXO_KERNEL Lanes half(Lanes v) { return shiftDown(v, 1); }
VEXO_KERNEL Lanes even(Lanes v) { return v & splat(~1); }

// a * b / 2^kShift, rounded.
template <int kShift>
VEXO_KERNEL Lanes multiplyRounding(Lanes a, Lanes b) {
  if constexpr (kShift == 15) return multiplyFraction(a, b);
  return (multiplyHigh(a, b) << (16 - kShift)) + ((((a * b) >> (kShift - 1)) + 1) >> 1);
}

template <int kFactor>
VEXO_KERNEL Lanes scaled(Lanes v) {
  return multiplyFraction(v, splat(kFactor));
}

// The whole part of the factor is taken apart, so the lanes need no headroom beyond the result's own.
template <int kFactor>
VEXO_KERNEL Lanes scaled4(Lanes v) {
  constexpr int kWhole = (kFactor + 4096) / 8192;
  return v * splat(kWhole) + scaled<4 * kFactor - 32768 * kWhole>(v);
}

#include "jpeg/kernels/dct_flow_inl.h"

template <int kBits>
VEXO_KERNEL void interleaveRows(Lanes (&rows)[8]) {
  constexpr int kApart = kBits / 16;
  Lanes mixed[8];
  VEXO_UNROLL for (int i = 0; i < 4; ++i) {
    const int first = i / kApart * 2 * kApart + i % kApart;
    mixed[2 * i] = interleaveLow<kBits>(rows[first], rows[first + kApart]);
    mixed[2 * i + 1] = interleaveHigh<kBits>(rows[first], rows[first + kApart]);
  }
  VEXO_UNROLL for (int i = 0; i < 8; ++i) rows[i] = mixed[i];
}

VEXO_KERNEL void transpose(Lanes (&rows)[8]) {
  interleaveRows<16>(rows);
  interleaveRows<32>(rows);
  interleaveRows<64>(rows);
}

template <int kShift>
VEXO_KERNEL_ENTRY void jpgForwardDct(const int16_t* samples, uint32_t count, const ForwardQuantiser& quantiser,
                                     Block* blocks) {
  for (uint32_t b = 0; b < count; b += kBlocksAtOnce, samples += kLanes) {
    Lanes rows[8];
    VEXO_UNROLL for (uint32_t y = 0; y < 8; ++y) rows[y] = load(samples + y * kSpanWidth);
    transpose(rows);
    forwardRow(rows);
    transpose(rows);
    forwardColumn(rows);
    VEXO_UNROLL for (uint32_t y = 0; y < 8; ++y) {
      rows[y] = multiplyRounding<kShift>(rows[y], repeatRow(quantiser.multipliers, y));
    }
    storeZigzag(rows, blocks + b);
  }
}

// Equal to the plain kernel as long as the samples stay within about eight times their range. Only damaged data goes
// further, and then the lanes wrap around.
VEXO_KERNEL_ENTRY void jpgInverseDct(const Block* blocks, uint32_t count, const InverseQuantiser& quantiser,
                                     int16_t* samples) {
  for (uint32_t b = 0; b < count; b += kBlocksAtOnce, samples += kLanes) {
    Lanes rows[8];
    VEXO_UNROLL for (uint32_t y = 0; y < 8; ++y) {
      const Lanes row = loadRow(blocks + b, y);
      rows[y] = row * repeatRow(quantiser.whole, y) + multiplyFraction(row, repeatRow(quantiser.fraction, y));
    }
    inversePass(rows);
    transpose(rows);
    inversePass(rows);
    transpose(rows);
    VEXO_UNROLL for (uint32_t y = 0; y < 8; ++y) {
      store(samples + y * kSpanWidth, clamp(rows[y], splat(INT16_MIN / 8), splat(INT16_MAX / 8)) << 3);
    }
  }
}
