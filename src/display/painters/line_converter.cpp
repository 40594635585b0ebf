/*
 * Turns a line of bitmap pixels into a line of band pixels, through an unpacker or a dither row
 * converter that the constructor settles for the whole paint. Pixels with wide primaries are first
 * narrowed in a private copy. Error diffusion carries state from one call to the next, so a
 * converter serves one paint.
 */
#include "display/painters/line_converter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kernel/palette/wide_rgb.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

bool hasWidePrimaries(const BitmapDesc& bitmap) {
  return bitmap.colorOrder == PIXORDER_WIDE_RGB && (bitmap.bitsPerPixel == 24 || bitmap.bitsPerPixel == 48);
}

// A count past the address space must fail to be allocated, not wrap.
size_t elementCount(uint64_t count) { return static_cast<size_t>(std::min<uint64_t>(count, SIZE_MAX)); }

}  // namespace

int32_t bandBitsOf(const PaintJob& job) {
  // A dithered band is at most 8 bits deep, so a 24-bit device gets one of 8.
  if (job.method == PAINT_DITHER) return std::min(job.device.deviceClass(), 8);
  return selectRowUnpacker(job.bitmap).outputBits;
}

LineConverter::LineConverter(const PaintJob& job, int32_t width) : bitmap_(job.bitmap), width_(width) {
  if (hasWidePrimaries(bitmap_)) narrowed_.resize(elementCount(paddedRowBytes(width, bitmap_.bitsPerPixel) / 2));
  if (job.method != PAINT_DITHER) {
    unpack_ = selectRowUnpacker(bitmap_).unpack;
    return;
  }
  dither_ = dspSelectDitherRow(bitmap_.bitsPerPixel, bandBitsOf(job));
  if (imgGetBitmapColors(&bitmap_, 0, kMaxPaletteColors, palette_.data()) == 0) dspFillGrayColors(palette_.data());
  if (!(job.mode & DISP_ORDERED_DITHER)) errors_.resize(elementCount(uint64_t{kErrorsPerPixel} * width));
}

const uint8_t* LineConverter::narrowed(const uint8_t* pixels) {
  auto* bytes = reinterpret_cast<uint8_t*>(narrowed_.data());
  // The narrowing works in place, so it needs a copy: the pixels may lie in the bitmap's own
  // storage.
  std::memcpy(bytes, pixels, static_cast<size_t>(packedBytes(width_, bitmap_.bitsPerPixel)));
  if (bitmap_.bitsPerPixel == 24) {
    clrWideRgbToBgr8(bytes, width_);
  } else {
    clrWideRgbToBgr16(narrowed_.data(), width_);
  }
  return bytes;
}

void LineConverter::convert(uint8_t* line, const uint8_t* pixels, int32_t first, POINT matrixPosition) {
  // Pixels of 24 and 48 bits start on whole bytes, so phaseOf() gives 0 and the copy begins at the
  // line's first pixel.
  if (!narrowed_.empty()) pixels = narrowed(pixels);
  if (unpack_) return unpack_(line, pixels, &bitmap_, first, first + width_);
  // The first line has none above it, so it is converted twice and takes its own errors.
  const int passes = std::exchange(errorsSeeded_, true) ? 1 : 2;
  for (int pass = 0; pass < passes; ++pass) {
    dither_(line, pixels, &bitmap_, first, first + width_, matrixPosition.x, matrixPosition.y, errors_.data(),
            palette_.data());
  }
}

}  // namespace vexo
