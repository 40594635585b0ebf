/*
 * Paints a picture in bands, so that it needs buffers for one band and not for the whole. For each
 * band, BandWriter has the LineMaker fill the lines, applies the paint LUT to 24-bit pixels, turns
 * them upright and draws them through WorkingDib. The first failure ends the paint, with earlier
 * bands already on the device. WorkingDib normally fills a header that belongs to the thread, so
 * two in use at once for the same kind of device would overwrite each other.
 */
#include "display/painters/bands.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "display/paint_lut.h"
#include "geometry/transform/buffers.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

using Turn = LineFrame::Turn;

DibInfo& workingInfo(const PaintDevice& device, DibInfo& spare) {
  DisplaySettings* settings = displaySettings();
  if (!settings) return spare;
  return device.isPrinter() ? settings->printerBitmapInfo : settings->bitmapInfo;
}

// Bands of columns are cut at whole bytes of the turned pixels where that is simple.
int32_t linesPerBand(const LineFrame& frame, uint32_t stride) {
  constexpr int32_t kPixelsInWholeBytes = 8;
  // A stride of 3000 lets 87 lines into 262144 bytes, and an unscaled band of columns then takes
  // 80. Fewer than 8 lines are not rounded, since that would give 0 and paintBands would never
  // advance.
  const int32_t fitting = std::max(static_cast<int32_t>(kMaxBandBytes / stride), 1);
  if (fitting >= frame.lines().count()) return frame.lines().count();
  const bool rounded = frame.isOneToOne() && frame.linesAreColumns() && fitting > kPixelsInWholeBytes;
  return rounded ? fitting - fitting % kPixelsInWholeBytes : fitting;
}

// Bands of rows go up the device. Bands of columns go rightward, but for an unscaled three-quarter turn.
bool startsAtLastLine(const LineFrame& frame) {
  return frame.turn() == Turn::threeQuarters ? frame.isOneToOne() : frame.turn() != Turn::none;
}

// Keeps references to the job and the frame, which must outlive it.
class BandWriter {
 public:
  BandWriter(const PaintJob& job, const LineFrame& frame, const DibFormat& format, uint32_t stride)
      : job_(job),
        frame_(frame),
        bits_(format.bits),
        width_(frame.columns().count()),
        stride_(stride),
        capacity_(linesPerBand(frame, stride)),
        dib_(job.device, format),
        band_((size_t{1} + capacity_) * stride) {
    if (frame.turn() == Turn::half) turned_.resize(size_t{stride} * capacity_);
    // A turned row is as long as the band has lines, and there are as many rows as a line has
    // pixels: 80 lines of 500 24-bit pixels need 500 rows of 240 bytes.
    if (frame.linesAreColumns()) turned_.resize(static_cast<size_t>(paddedRowBytes(capacity_, bits_) * width_));
  }

  int32_t capacity() const { return capacity_; }

  int32_t write(int32_t firstLine, int32_t count, const LineMaker& makeLine) {
    for (int32_t i = 0; i < count; ++i) {
      // What a line spoils past its end may fall on the start of the next, which is written
      // afterwards. Any other order could damage finished pixels.
      if (const int32_t code = makeLine(firstLine + i, &band_[size_t{stride_} * i]); code != SUCCESS) return code;
    }
    // Pixels of 8 bits or fewer are indices, which this would corrupt; the table reaches them
    // through their colours. Row padding is mapped too, which does not show.
    if (bits_ == 24 && hasPaintLut(job_.bitmap)) {
      dspApplyByteLut(job_.bitmap.paintLut, band_.data(), static_cast<int32_t>(stride_ * count));
    }
    if (const int32_t code = turnUpright(count); code != SUCCESS) return code;
    const uint8_t* pixels = frame_.turn() == Turn::none ? band_.data() : turned_.data();
    const RECT place = frame_.placeOf(firstLine, firstLine + count);
    const DibPiece piece = dib_.piece(pixels, place.right - place.left, place.bottom - place.top, place);
    return job_.device.draw(piece) ? SUCCESS : ERR_NO_MEMORY;
  }

 private:
  int32_t turnUpright(int32_t count) {
    if (frame_.turn() == Turn::none) return SUCCESS;
    if (frame_.turn() == Turn::half) return geoRotateBuffer180(band_.data(), turned_.data(), width_, count, bits_);
    return geoPutRowsAsColumns(band_.data(), turned_.data(), frame_.turn() == Turn::quarter, width_, count, bits_);
  }

  const PaintJob& job_;
  const LineFrame& frame_;
  int32_t bits_;
  int32_t width_;
  uint32_t stride_;
  int32_t capacity_;
  WorkingDib dib_;
  std::vector<uint8_t> band_;  // with a spare line, for what the last one spoils
  std::vector<uint8_t> turned_;
};

}  // namespace

DibFormat dibFormatFor(const PaintJob& job, int32_t bits) {
  DibFormat format{bits};
  if (bits > 8) return format;
  format.paletteIndices = job.mode & DISP_PALETTE_INDICES;
  format.colorCount = 1u << bits;
  // The colours stay zero in this case, because WorkingDib writes indices over them.
  if (format.paletteIndices) return format;
  uint32_t available = 0;
  dspChooseUnscaledColors(&job.bitmap, job.method, bits, &available, format.colors.data(),
                          (job.mode & DISP_CUBE_PALETTE) != 0);
  format.colorCount = std::min(format.colorCount, available);
  return format;
}

// An earlier paint may have left either kind of table, so each one writes its own.
WorkingDib::WorkingDib(const PaintDevice& device, const DibFormat& format)
    : info_(workingInfo(device, spare_)), paletteIndices_(format.paletteIndices) {
  info_.header.biBitCount = static_cast<WORD>(format.bits);
  info_.header.biClrUsed = format.colorCount;
  info_.colors = format.colors;
  if (format.paletteIndices) info_.fillIndices();
}

DibPiece WorkingDib::piece(const uint8_t* bits, int32_t width, int32_t height, const RECT& target) {
  BITMAPINFOHEADER& header = info_.header;
  header.biWidth = width;
  header.biHeight = height;
  header.biSizeImage = static_cast<DWORD>(paddedRowBytes(width, header.biBitCount) * std::abs(height));
  return {info_, paletteIndices_, bits, 0, width, target};
}

int32_t paintBands(const PaintJob& job, const LineFrame& frame, const DibFormat& format, const LineMaker& makeLine) {
  const auto line = imageLayout(frame.columns().count(), 1, format.bits);
  // Turning makes each pixel of a line a row of its own, so a turned band must be possible at
  // least one pixel wide.
  const bool turnable = !frame.linesAreColumns() || imageLayout(1, frame.columns().count(), format.bits);
  if (!line || !turnable) return ERR_NO_MEMORY;
  BandWriter writer(job, frame, format, line->stride);
  const ScaleAxis& lines = frame.lines();
  for (int32_t done = 0, count = 0; done < lines.count(); done += count) {
    count = std::min(writer.capacity(), lines.count() - done);
    const int32_t first = startsAtLastLine(frame) ? lines.end - done - count : lines.first + done;
    if (const int32_t code = writer.write(first, count, makeLine); code != SUCCESS) return code;
  }
  return SUCCESS;
}

}  // namespace vexo
