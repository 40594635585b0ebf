// The painter that filters: the streaming resize makes its lines, from a stand-in for the source rectangle.
#include <algorithm>
#include <vector>

#include "display/displayed_range.h"
#include "display/painters/bands.h"
#include "display/painters/line_converter.h"
#include "display/painters/painters.h"
#include "display/painters/source_rows.h"
#include "display/rectangles.h"
#include "geometry/resize/streaming.h"
#include "kernel/base/thread_settings.h"
#include "kernel/descriptor/dimensions.h"
#include "kernel/pixels/rows.h"
#include "platform/guard.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

// The source rectangle as a bitmap of its own, as it is displayed. It owns nothing, and has no pixels.
struct SubRectSource {
  // The palette still belongs to the bitmap, and the stride is that of a row as wide as the
  // rectangle. The value range is the full depth of a pixel, unless takeDisplayedRange() narrows
  // it for deep gray.
  SubRectSource(const PaintJob& paint, ImageLayout layout) : job(paint), rows(paint) {
    const BitmapDesc& bitmap = job.bitmap;
    desc.width = static_cast<int32_t>(widthOf(job.rects.src));
    desc.height = static_cast<int32_t>(heightOf(job.rects.src));
    desc.bitsPerPixel = bitmap.bitsPerPixel;
    desc.bytesPerLine = layout.stride;
    desc.viewPerspective = bitmap.viewPerspective;
    desc.colorOrder = bitmap.colorOrder;
    desc.palette = bitmap.palette;
    desc.colors = bitmap.colors;
    desc.highBit = desc.displayHighBit = bitmap.bitsPerPixel - 1;
    if (isDeepGray(bitmap)) takeDisplayedRange();
  }

  // A shift of 4 and a count of 12 give bits 4 to 15. The display LUT is worked out for each value
  // up to the mask, and the vector gets its full size before desc points into it, as growing it
  // later could move the entries.
  void takeDisplayedRange() {
    const BitRange range = displayedBits(job.bitmap);
    desc.colorOrder = PIXORDER_GRAY;
    desc.lowBit = desc.displayLowBit = static_cast<int32_t>(range.shift);
    desc.highBit = desc.displayHighBit = static_cast<int32_t>(range.shift + range.count) - 1;
    if (!hasDisplayLut(job.bitmap)) return;
    lut.resize(range.mask + 1);
    for (uint32_t value = 0; value <= range.mask; ++value) lut[value] = displayLutEntry(job.bitmap, value);
    desc.lut = lut.data();
    desc.lutEntries = range.mask + 1;
    desc.flags = BMF_LUT;
  }

  const PaintJob& job;
  SourceRows rows;
  std::vector<RGBQUAD> lut;
  BitmapDesc desc;
};

// Where the rectangle reaches outside the bitmap, the pixels of the edge go on.
int32_t WINAPI dspReadSubRectRow(const BitmapDesc*, uint8_t* out, int32_t row, int32_t column, uint32_t bytes,
                                 UserData userData) {
  auto& source = *reinterpret_cast<SubRectSource*>(userData);
  const BitmapDesc& bitmap = source.job.bitmap;
  const RECT& src = source.job.rects.src;
  const int32_t bits = bitmap.bitsPerPixel;
  // The bytes can hold more pixels than the row has left: at 4 bits, 3 bytes hold 6 pixels, while
  // a row 5 wide has only 5.
  const auto count = static_cast<int32_t>(std::min<int64_t>(int64_t{bytes} * 8 / bits, source.desc.width - column));
  const int32_t wanted = src.left + column;
  const int32_t first = std::clamp(wanted, 0, bitmap.width - 1);
  // At least one column is read even when the stretch lies wholly outside, so that there is an
  // edge pixel to repeat. Rows outside are left to SourceRows::read(), which takes the nearest.
  const int32_t end = std::clamp(wanted + count, first + 1, bitmap.width);
  const uint8_t* pixels = source.rows.read(src.top + row, first, end);
  if (!pixels) return source.rows.error();

  const int32_t phase = phaseOf(first, bits);
  for (int32_t x = 0, run = 0; x < count; x += run) {
    // With a bitmap 10 wide and 14 pixels wanted from column -2, pixels 0 and 1 repeat column 0,
    // one run copies the 10 inside, and pixels 12 and 13 repeat column 9.
    const int32_t from = std::clamp(wanted + x, first, end - 1);
    run = from == wanted + x ? end - from : 1;
    copyPixels(out, x, pixels, from - first + phase, run, bits);
  }
  return SUCCESS;
}

// Filtering makes colours that a palette lacks. A device that can show them gets them.
int32_t resampledBits(const PaintJob& job) {
  const BitmapDesc& bitmap = job.bitmap;
  if (!isPaletted(bitmap) || job.device.deviceClass() <= 8) return bandBitsOf(job);
  // A palette that rises through gray in all its entries, such as 16 at 4 bits, has levels for
  // filtered grays and can keep the usual depth.
  const bool fullRamp = imgGetGrayKind(&bitmap) == GRAY_RISING && bitmap.colors == 1u << bitmap.bitsPerPixel;
  return fullRamp ? bandBitsOf(job) : 24;
}

// Indices are chosen among the colours as they are stored, or the choice would undo the paint LUT.
DibFormat colorsToChooseFrom(const PaintJob& job, int32_t bits) {
  // The indices chosen from these colours are drawn with the adjusted ones, because
  // paintResampled() hands paintBands() a format made from the job itself. The palette flag is
  // dropped so that the table holds colours to compare, not indices into the device's palette.
  BitmapDesc unadjusted = job.bitmap;
  unadjusted.flags &= ~BMF_PAINT_LUT;
  return dibFormatFor({job.device, unadjusted, job.buffer, job.rects, job.method, job.mode & ~DISP_PALETTE_INDICES},
                      bits);
}

uint32_t resizeFlags(uint32_t mode) {
  const uint32_t dither = mode & DISP_ORDERED_DITHER ? DITHER_ORDERED : DITHER_FLOYD_STEINBERG;
  // Averaging wins where the mode has both resampling flags.
  return RESIZE_OUT_BGR | (mode & DISP_RESAMPLE_AVERAGE ? RESIZE_AVERAGE : RESIZE_CUBIC) |
         dither << RESIZE_DITHER_SHIFT;
}

}  // namespace

int32_t paintResampled(const PaintJob& job) {
  const LineFrame frame(job);
  const ScaleAxis& columns = frame.columns();
  const auto layout = imageLayout(columns.source, 1, job.bitmap.bitsPerPixel);
  if (!layout) return ERR_NO_MEMORY;
  SubRectSource source(job, *layout);
  const int32_t bits = resampledBits(job);
  const DibFormat choice = colorsToChooseFrom(job, bits);

  ResizeContext* started = nullptr;
  // The resize is set up for the whole destination, not for the clip, so the clip does not change
  // how the picture is scaled. Above 8 bits there are no colours to choose among, hence the null.
  const int32_t code = geoStartResize(
      &source.desc, columns.target, frame.lines().target, bits, bits <= 8 ? choice.colors.data() : nullptr,
      choice.colorCount, resizeFlags(job.mode), dspReadSubRectRow, reinterpret_cast<UserData>(&source), &started);
  if (code != SUCCESS) return code;
  // Declared after `source`, so it is stopped before the descriptor and the reader's data that it
  // was given go away.
  const Owned<ResizeContext*, geoStopResize> resize(started);
  const uint32_t bytes = bytesHolding(bits, columns.first, columns.count());
  return paintBands(job, frame, dibFormatFor(job, bits), [&](int32_t line, uint8_t* out) {
    // The resize counts its rows as the stored ones run, while a flipped frame counts its lines
    // against them.
    return geoGetResizedRow(resize.get(), out, frame.inStoredOrder(line), columns.first, bytes);
  });
}

}  // namespace vexo
