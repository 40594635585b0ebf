// The front end to the JPEG codec, in the steps of a video codec driver: query, get format, begin, compress, end.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "filter/recording/bitmap_header.h"
#include "filter/recording/compression_settings.h"

namespace vexo {

inline constexpr int32_t COMPRESSOR_OK = 0;
inline constexpr int32_t COMPRESSOR_DISABLED = -1;
inline constexpr int32_t COMPRESSOR_BAD_FORMAT = -2;  // also a frame that the codec refuses
inline constexpr int32_t COMPRESSOR_NO_MEMORY = -3;
inline constexpr int32_t COMPRESSOR_NOT_BEGUN = -100;

struct CompressorState {
  CompressionSettings settings;
  bool begun = false;

  // For 8-bit input whose indices are not their own gray levels: the map, and the frame after it. Else no work buffer.
  std::array<uint8_t, kPaletteEntries> indexMap{};
  std::vector<uint8_t> workBuffer;
};

// Whether the settings can code this input, and into this output if one is given.
int32_t CompressQuery(const CompressorState& state, const BitmapHeader& in, const BitmapHeader* out);

// Describes the output. Its biSizeImage is room for any frame. Without `out` it gives the size of that header.
int32_t CompressGetFormat(const CompressorState& state, const BitmapHeader& in, BitmapHeader* out);

int32_t CompressBegin(CompressorState& state, const BitmapHeader& in, const BitmapHeader& out);

// Leaves the stream's size in out.biSizeImage.
int32_t CompressBuffer(CompressorState& state, const uint8_t* inBits, std::span<uint8_t> outBuffer,
                       const BitmapHeader& in, BitmapHeader& out);

int32_t CompressEnd(CompressorState& state);

}  // namespace vexo
