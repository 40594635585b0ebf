#include "dicom/bitmaps/fitting.h"

#include <algorithm>
#include <array>

#include "color/bitmaps/bit_depth.h"
#include "color/bitmaps/gray.h"
#include "color/rows/direct_paths.h"
#include "dicom/bitmaps/ybr.h"
#include "dicom/lut/to_bitmap.h"
#include "dicom/tables/transfer_syntax.h"
#include "geometry/transform/perspective_change.h"
#include "geometry/transform/resize.h"
#include "kernel/descriptor/bit_range.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/rows.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

bool isJpeg(uint32_t kind) { return kind == DCM_COMPRESSION_JPEG || kind == DCM_COMPRESSION_JPEG_LOSSLESS; }

// Lossy JPEG goes no deeper than 12 bits.
int32_t grayDepth(uint32_t bits, uint32_t kind) {
  if (bits <= 8) return 8;
  return kind == DCM_COMPRESSION_JPEG ? 12 : 16;
}

uint16_t asCode(bool converted) { return converted ? DCM_SUCCESS : DCM_IMAGE_CONVERSION_FAILED; }

// Whether the pixels are gray levels as they stand. The indices into a jumbled palette are not.
bool holdsGrayLevels(const BitmapDesc& bitmap) {
  const int32_t kind = imgGetGrayKind(&bitmap);
  return kind > GRAY_NONE && !(kind == GRAY_UNORDERED && isPaletted(bitmap));
}

struct BitMove {
  uint32_t down = 0, up = 0;
};

// Levels that were stretched over more bits than the image stores give up their lowest.
BitMove bitMoveFor(const BitmapDesc& bitmap, const DicomImageInfo& image, bool stretched) {
  if (!image.gray || image.bitsStored == 0 || image.bitsStored > image.highBit + 1) return {};
  const auto own = isPaletted(bitmap) ? BitRange{8, UINT8_MAX, 0} : significantBits(bitmap, bitmap.bitsPerPixel);
  if (!own) return {};
  const uint32_t surplus = stretched && own->count > image.bitsStored ? own->count - image.bitsStored : 0;
  return {own->shift + surplus, image.highBit + 1 - image.bitsStored};
}

void moveBits(uint8_t* row, const BitmapDesc& bitmap, BitMove move) {
  const auto bits = static_cast<uint32_t>(bitmap.bitsPerPixel);
  for (int32_t x = 0; x < bitmap.width; ++x) setSample(row, x, bits, getSample(row, x, bits) >> move.down << move.up);
}

// Without a change of model, red and blue change places where one order is blue first and the other is not.
void arrangeChannels(uint8_t* row, const BitmapDesc& bitmap, bool asYbr, uint32_t order) {
  const auto width = static_cast<uint32_t>(bitmap.width);
  if (!asYbr) {
    if ((bitmap.colorOrder == PIXORDER_BGR) != (order == PIXORDER_BGR)) {
      color::reorderBytes({row, width, platform::bestSimdLevel()}, 24, 24, /*swapRedAndBlue=*/true);
    }
    return;
  }
  for (uint32_t x = 0; x < width; ++x, row += 3) {
    SampleTriple pixel{row[0], row[1], row[2]};
    if (bitmap.colorOrder == PIXORDER_BGR) std::swap(pixel[0], pixel[2]);
    pixel = rgbToYbr(pixel);
    if (order == PIXORDER_BGR) std::swap(pixel[0], pixel[2]);
    std::copy(pixel.begin(), pixel.end(), row);
  }
}

}  // namespace

uint16_t FittedBitmap::copy(BitmapDesc& source) {
  return asCode((source.viewPerspective == PERSP_TOP_LEFT
                     ? geoDuplicateBitmap(bitmap_.get(), &source, sizeof source)
                     : geoConvertPerspective(bitmap_.get(), &source, sizeof source, PERSP_TOP_LEFT)) == SUCCESS);
}

bool FittedBitmap::toGray(int32_t bits) {
  if (bitmap_->bitsPerPixel == bits && holdsGrayLevels(*bitmap_)) return true;
  stretched_ = true;
  return clrConvertToGray(bitmap_.get(), bits) == SUCCESS;
}

bool FittedBitmap::toDepth(int32_t bits) {
  if (bitmap_->bitsPerPixel == bits && bitmap_->colorOrder != PIXORDER_WIDE_RGB) return true;
  return clrChangeBitDepth(bitmap_.get(), bitmap_.get(), sizeof(BitmapDesc), bits, DEPTH_OPTIMIZED_PALETTE | DEPTH_BGR,
                           nullptr, nullptr, 0, nullptr, 0) == SUCCESS;
}

// The table starts at pixel value 0, so that an index into it is the value to store.
bool FittedBitmap::toPalette(const DicomImageInfo& image) {
  const PaletteColours colours(image);
  if (!colours.complete()) return false;
  std::array<RGBQUAD, kMaxPaletteColors> table{};
  for (uint32_t value = 0; value < table.size(); ++value) table[value] = colours(static_cast<int32_t>(value));
  if (bitmap_->bitsPerPixel == 8 && imgIsBitmapPalette(bitmap_.get(), table.data(), kMaxPaletteColors)) return true;
  const uint32_t count = std::clamp(image.minFirst + image.maxEntries, 1u, kMaxPaletteColors);
  return clrChangeBitDepth(bitmap_.get(), bitmap_.get(), sizeof(BitmapDesc), 8, DEPTH_GIVEN_PALETTE | DEPTH_BGR,
                           table.data(), nullptr, count, nullptr, 0) == SUCCESS;
}

uint16_t FittedBitmap::fitToRequest(const FrameRequest& request) {
  if (request.photometric <= DCM_PHOTOMETRIC_MONOCHROME2) {
    return asCode(toGray(grayDepth(request.bits != 0 ? request.bits : bitmap_->bitsPerPixel, request.kind)));
  }
  return asCode(toDepth(request.photometric == DCM_PHOTOMETRIC_PALETTE_COLOR && !isJpeg(request.kind) ? 8 : 24));
}

uint16_t FittedBitmap::fitToImage(const DicomImageInfo& image, uint32_t kind) {
  const auto width = static_cast<int32_t>(image.columns), height = static_cast<int32_t>(image.rows);
  if (width <= 0 || height <= 0) return DCM_BAD_IMAGE_ATTRIBUTES;
  if ((bitmap_->width != width || bitmap_->height != height) &&
      geoResizeBitmap(bitmap_.get(), width, height, SIZE_AVERAGE) != SUCCESS) {
    return DCM_IMAGE_CONVERSION_FAILED;
  }
  if (image.gray) return asCode(toGray(grayDepth(image.bitmapBits, kind)));
  return asCode(image.photometric == DCM_PHOTOMETRIC_PALETTE_COLOR ? toPalette(image) : toDepth(24));
}

// The JPEG codec takes blue first, and makes the luminance of a lossy frame itself.
uint16_t FittedBitmap::finishRows(const DicomImageInfo& image, const FrameRequest& request) {
  BitmapDesc& bitmap = *bitmap_;
  const BitMove move = bitMoveFor(bitmap, image, stretched_);
  const uint32_t order = isJpeg(request.kind) ? PIXORDER_BGR : PIXORDER_RGB;
  const bool asYbr = image.photometric == DCM_PHOTOMETRIC_YBR_FULL && request.kind != DCM_COMPRESSION_JPEG;
  const bool arranges = bitmap.bitsPerPixel == 24 && (asYbr || bitmap.colorOrder != order);
  RowWriter rows(bitmap);
  for (int32_t y = 0; y < bitmap.height; ++y) {
    uint8_t* row = rows.edit(y);
    if (!row) return DCM_NO_PIXEL_DATA;
    const int32_t result = request.callback ? request.callback(&bitmap, row, y, 0, request.user) : SUCCESS;
    if (result != SUCCESS) return stoppedWith(result);
    if (move.down != move.up) moveBits(row, bitmap, move);
    if (arranges) arrangeChannels(row, bitmap, asYbr, order);
    if (rows.commit() != SUCCESS) return DCM_NO_PIXEL_DATA;
  }
  if (arranges) bitmap.colorOrder = order;
  return DCM_SUCCESS;
}

}  // namespace vexo
