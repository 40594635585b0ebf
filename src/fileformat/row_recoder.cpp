/*
 * Sets up the conversion once in the constructor and then applies it to each row in place. The
 * method selects dithering, a plain widening of indices, or one or two row converters in a chain.
 * A failure during setup stays in status_, and recode returns it without touching the row.
 */
#include "fileformat/row_recoder.h"

#include "kernel/palette/dither.h"
#include "kernel/palette/wide_rgb.h"
#include "platform/row_layout.h"

namespace vexo::fileformat {
namespace {

constexpr int32_t kGrayBytes = 0;  // the row converter's depth for gray levels without a palette

}  // namespace

RowRecoder::RowRecoder(const BitmapDesc& source, const BitmapDesc& target, Method method)
    : source_(source), method_(method), targetBits_(target.bitsPerPixel) {
  BitmapDesc& view = source_.bitmap();
  view.width = target.width;
  if (method == Method::widenIndices) return;
  if (method == Method::dither) {
    status_ = imgStartDithering(&view, target.palette, target.colors, targetBits_, nullptr);
    return;
  }
  RowFormat format{targetBits_, target.colorOrder, isPaletted(target) ? target.palette : nullptr};
  if (method == Method::toGrayBytes) format = {kGrayBytes, PIXORDER_GRAY};
  // Wide RGB can be reached only from colours of 24 and 48 bits, so everything goes by way of those.
  if (format.order == PIXORDER_WIDE_RGB && !isWideRgbDepth(view.bitsPerPixel)) {
    // For an 8-bit source and a 24-bit wide target, converter_ makes 24-bit BGR and widener_ the
    // rest. The widener is built first, while format still names the final order.
    status_ = widener_.emplace(RowConversion{{targetBits_, PIXORDER_BGR}, format}).status();
    format.order = PIXORDER_BGR;
  }
  if (status_ == SUCCESS) status_ = converter_.emplace(source_.conversionTo(format)).status();
}

RowRecoder::~RowRecoder() { imgStopDithering(&source_.bitmap()); }

int32_t RowRecoder::recode(uint8_t* row) {
  BitmapDesc& view = source_.bitmap();
  if (status_ != SUCCESS) return status_;
  if (method_ == Method::dither) return imgDitherRow(&view, row, row);
  if (method_ == Method::widenIndices) {
    // Right to left, because the samples grow. From 4 to 8 bits, sample 1 goes to byte 1, which
    // still holds samples 2 and 3 if those have not been moved yet.
    for (size_t x = view.width; x-- > 0;) setSample(row, x, targetBits_, getSample(row, x, view.bitsPerPixel));
  }
  if (converter_) converter_->convert(row, view.width);
  if (widener_) widener_->convert(row, view.width);
  return SUCCESS;
}

}  // namespace vexo::fileformat
