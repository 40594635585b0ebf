/*
 * Fills and checks the record of JPEG 2000 options that callers pass by pointer and size. One
 * entry copies a data set's defaults out through copyOptions. The other tests a caller's record in
 * stages, and the first stage to fail decides the code returned.
 */
#include "dicom/codec/j2k_file_options.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dicom/base/codes.h"
#include "platform/result.h"

namespace vexo {
namespace {

constexpr int32_t kSmallestBlockSide = 4;
constexpr int64_t kLargestBlockArea = 4096;
constexpr uint32_t kMostGuardBits = 7;
constexpr int32_t kLargestMantissa = 2047;
constexpr int32_t kLargestExponent = 16;
constexpr uint32_t kLastProgressionOrder = 4;

bool isBlockSide(int32_t side) {
  // The lower bound also turns away INT32_MIN, whose single set bit would pass the second test.
  return side >= kSmallestBlockSide && std::has_single_bit(static_cast<uint32_t>(side));
}

bool hasValidBlocks(const J2kFileOptions& options) {
  // The product is 64-bit because two sides of 2^30 would overflow int32_t. 64 x 64 just fits at
  // 4096; 128 x 64 does not.
  return isBlockSide(options.codeBlockWidth) && isBlockSide(options.codeBlockHeight) &&
         int64_t{options.codeBlockWidth} * options.codeBlockHeight <= kLargestBlockArea;
}

bool startsInFirstTile(uint32_t imageOffset, uint32_t tileOffset, uint32_t tileSize) {
  return tileOffset <= imageOffset && imageOffset - tileOffset <= tileSize;
}

bool hasValidQuantisation(const J2kFileOptions& options) {
  return options.guardBits <= kMostGuardBits && options.stepMantissa >= 0 && options.stepMantissa <= kLargestMantissa &&
         options.stepExponent >= 0 && options.stepExponent <= kLargestExponent;
}

}  // namespace

bool copyOptions(J2kFileOptions options, J2kFileOptions* out, uint32_t size) {
  if (!out || size == 0) return false;
  options.size = size;
  // A size above the record's copies only the record, though the first field still holds the
  // caller's figure.
  std::memcpy(static_cast<void*>(out), &options, std::min<size_t>(size, sizeof options));
  return true;
}

int32_t WINAPI fmtCheckJ2kFileOptions(const J2kFileOptions* options) {
  if (!options || options->size != sizeof(J2kFileOptions)) return ERR_INVALID_PARAMETER;
  if (!hasValidBlocks(*options) || !hasValidQuantisation(*options) ||
      !startsInFirstTile(options->imageXOffset, options->tileXOffset, options->tileWidth) ||
      !startsInFirstTile(options->imageYOffset, options->tileYOffset, options->tileHeight)) {
    return ERR_J2K_OPTIONS;
  }
  const uint32_t shorterSide = std::min(options->tileWidth, options->tileHeight);
  // A side of 480 has bit width 9, so up to 7 levels pass; 5 levels need a side of 64. The 64-bit
  // sum keeps a huge level count from wrapping.
  if (static_cast<uint64_t>(std::bit_width(shorterSide)) < uint64_t{options->decompositionLevels} + 2) {
    return ERR_J2K_TILE_SIZE;
  }
  const bool known = options->progressionOrder <= kLastProgressionOrder && options->rateControl <= J2K_CONTROL_QUALITY;
  return known ? SUCCESS : ERR_J2K_OPTIONS;
}

int32_t WINAPI dcmGetDefaultJ2kOptions(J2kFileOptions* out, uint32_t size) {
  return copyOptions(DCM_DEFAULT_J2K_OPTIONS, out, size) ? DCM_SUCCESS : ERR_INVALID_PARAMETER;
}

}  // namespace vexo
