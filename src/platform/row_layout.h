// How pixels lie in rows: the sizes of rows and images, and the samples that do not fill whole bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/bytes.h"

namespace vexo {

template <class Integer>
constexpr Integer ceilDivide(Integer value, std::type_identity_t<Integer> divisor) {
  return value / divisor + (value % divisor > 0 ? 1 : 0);
}

template <class Integer>
constexpr Integer roundUp(Integer value, std::type_identity_t<Integer> multiple) {
  return ceilDivide(value, multiple) * multiple;
}

// The bytes that hold `pixels` pixels, without padding.
constexpr uint64_t packedBytes(uint64_t pixels, uint32_t bitsPerPixel) { return (pixels * bitsPerPixel + 7) / 8; }

// The bytes of a row that is padded to a multiple of four, as in every bitmap and DIB.
constexpr uint64_t paddedRowBytes(uint64_t width, uint32_t bitsPerPixel) {
  return roundUp(packedBytes(width, bitsPerPixel), 4);
}

struct ImageLayout {
  uint32_t stride;
  uint32_t size;
};

// The layout of an image of padded rows. Nothing when a side or the depth is negative, or when the row or the whole
// does not fit the 32-bit size fields of the toolkit's records.
constexpr std::optional<ImageLayout> imageLayout(int64_t width, int64_t height, int32_t bitsPerPixel) {
  if (width < 0 || width > INT32_MAX || height < 0 || height > INT32_MAX || bitsPerPixel < 0) return std::nullopt;
  const uint64_t stride = paddedRowBytes(width, bitsPerPixel);
  if (stride > INT32_MAX || stride * height > UINT32_MAX) return std::nullopt;
  return ImageLayout{static_cast<uint32_t>(stride), static_cast<uint32_t>(stride * height)};
}

// Samples of 1 to 8 bits are packed from the most significant bit of each byte on. Those of 12 and 16 bits are
// little-endian, two 12-bit samples to three bytes. Neither accessor touches a byte that the sample has no bit in,
// and both fold to a shift and a mask when `bits` is a constant.
inline uint32_t getSample(const uint8_t* row, size_t x, uint32_t bits) {
  if (bits == 8) return row[x];
  if (bits == 16) return loadLittle<uint16_t>(row + 2 * x);
  const uint64_t firstBit = uint64_t{x} * bits;
  const uint8_t* at = row + firstBit / 8;
  const auto phase = static_cast<uint32_t>(firstBit % 8);
  const uint32_t mask = (1u << bits) - 1;
  if (bits == 12) return loadLittle<uint16_t>(at) >> phase & mask;
  if (phase + bits <= 8) return *at >> (8 - phase - bits) & mask;
  return loadBig<uint16_t>(at) >> (16 - phase - bits) & mask;
}

inline void setSample(uint8_t* row, size_t x, uint32_t bits, uint32_t value) {
  const uint64_t firstBit = uint64_t{x} * bits;
  uint8_t* at = row + firstBit / 8;
  const auto phase = static_cast<uint32_t>(firstBit % 8);
  const uint32_t mask = (1u << bits) - 1;
  const auto merged = [&](uint32_t word, uint32_t shift) {
    return static_cast<uint16_t>((word & ~(mask << shift)) | (value & mask) << shift);
  };
  if (bits == 8) {
    *at = static_cast<uint8_t>(value);
  } else if (bits == 16) {
    storeLittle<uint16_t>(at, static_cast<uint16_t>(value));
  } else if (bits == 12) {
    storeLittle<uint16_t>(at, merged(loadLittle<uint16_t>(at), phase));
  } else if (phase + bits <= 8) {
    *at = static_cast<uint8_t>(merged(*at, 8 - phase - bits));
  } else {
    storeBig<uint16_t>(at, merged(loadBig<uint16_t>(at), 16 - phase - bits));
  }
}

}  // namespace vexo
