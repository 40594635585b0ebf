// DICOM's run-length coding (Part 5, Annex G): a header, then one PackBits segment for each byte of a pixel. The
// segments go sample by sample, and within a sample from the most significant byte down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vexo {

// Rows without padding, of interleaved little-endian samples.
struct RleShape {
  uint32_t columns;
  uint32_t rows;
  uint32_t samples;
  uint32_t sampleBytes;

  uint32_t segments() const { return samples * sampleBytes; }
  uint64_t size() const { return uint64_t{columns} * rows * segments(); }
};

inline constexpr uint32_t kMaxRleSegments = 15;

// No stream decodes to more than this many times its length.
inline constexpr uint32_t kMaxRleExpansion = 64;

// The longest stream that a frame of the shape can give: a literal run takes a byte more than it holds.
uint64_t maxRleSize(const RleShape& shape);

// Gives the stream's length. `out` has room for maxRleSize bytes.
uint64_t encodeRle(std::span<const uint8_t> pixels, const RleShape& shape, uint8_t* out);

// False when the stream lacks a segment, or one ends before its bytes are complete.
bool decodeRle(std::span<const uint8_t> stream, const RleShape& shape, std::span<uint8_t> pixels);

}  // namespace vexo
