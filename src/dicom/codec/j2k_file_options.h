// The options that a data set and the file format layer keep for a JPEG 2000 codec outside the module.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

// Ways to choose the size of the codestream. Those between are the codec's own.
inline constexpr uint32_t J2K_CONTROL_LOSSLESS = 0;
inline constexpr uint32_t J2K_CONTROL_RATIO = 1;
inline constexpr uint32_t J2K_CONTROL_QUALITY = 3;

// A new record holds the file format layer's defaults. The fields named `codec...` mean something to the codec alone.
struct J2kFileOptions {
  uint32_t size = sizeof(J2kFileOptions);
  uint32_t colourTransform = 1;
  uint32_t codecSwitch = 1;
  uint32_t rateControl = J2K_CONTROL_RATIO;
  float compressionRatio = 25.0f;
  uint32_t targetBytes = 10240;
  uint32_t imageXOffset = 0, imageYOffset = 0;
  uint32_t tileWidth = 640, tileHeight = 480;
  uint32_t tileXOffset = 0, tileYOffset = 0;
  uint32_t codecFactors[6] = {1, 1, 1, 1, 1, 1};
  uint32_t decompositionLevels = 5;
  uint32_t progressionOrder = 0;
  int32_t codeBlockWidth = 64, codeBlockHeight = 64;
  uint32_t codecFlags = 0;
  uint32_t guardBits = 2;
  int32_t stepMantissa = 0, stepExponent = 8;
  uint32_t codecWords[4] = {};
  float codecWeight = 0.5f;
  uint32_t codecTail[4] = {};
};
static_assert(sizeof(J2kFileOptions) == 140);

// What a data set starts with.
inline constexpr J2kFileOptions DCM_DEFAULT_J2K_OPTIONS{.rateControl = J2K_CONTROL_QUALITY, .compressionRatio = 15.0f};

// Copies the first `size` bytes, with that size in the first field. False for a null `out` or a size of 0.
bool copyOptions(J2kFileOptions options, J2kFileOptions* out, uint32_t size);

// ERR_INVALID_PARAMETER for null or a wrong size, ERR_J2K_TILE_SIZE for tiles too small for the levels, and
// ERR_J2K_OPTIONS for any other value out of range.
int32_t WINAPI fmtCheckJ2kFileOptions(const J2kFileOptions* options);

// Copies the first `size` bytes of a data set's defaults, with that size in the first field. Gives 0 or a toolkit code.
int32_t WINAPI dcmGetDefaultJ2kOptions(J2kFileOptions* out, uint32_t size);

}  // namespace vexo
