// The painters of black-and-white bitmaps, which would lose their thin lines if pixels were simply dropped.
#include <algorithm>
#include <array>
#include <vector>

#include "display/paint_lut.h"
#include "display/painters/bands.h"
#include "display/painters/ink.h"
#include "display/painters/painters.h"
#include "display/painters/source_rows.h"
#include "display/rows/unpackers.h"
#include "geometry/arithmetic.h"
#include "kernel/descriptor/dimensions.h"
#include "kernel/palette/color_value.h"
#include "platform/row_layout.h"

namespace vexo {
namespace {

constexpr int32_t kWhite = UINT8_MAX;

// The painters write plain gray levels. The paint LUT acts through the colour table, where entry n
// is the gray that the LUT gives for n.
DibFormat grayFormat(const PaintJob& job) {
  DibFormat format{8, (job.mode & DISP_PALETTE_INDICES) != 0, kMaxPaletteColors};
  const uint8_t* lut = paintLutOf(job.bitmap);
  std::transform(lut, lut + kPaintLutSize, format.colors.begin(), grayQuad);
  return format;
}

// The job comes by value so that the flag is cleared for the colour table alone; paintBands()
// still gets the caller's job.
DibFormat bilevelFormat(PaintJob job) {
  if (job.mode & DISP_FIXED_PALETTE) job.mode &= ~DISP_PALETTE_INDICES;
  return dibFormatFor(job, 1);
}

// The ink in the box of source pixels that each destination pixel of a line covers.
class BoxCounter {
 public:
  // The spans must not be empty, as front() and back() are taken of them, so the painters test
  // isEmpty() before they build a counter. Members are initialised in the order of their
  // declaration, which is why spans_ stands ahead of reader_ and ink_.
  BoxCounter(const PaintJob& job, const LineFrame& frame)
      : bitmap_(job.bitmap),
        frame_(frame),
        spans_(columnSpans(frame, job.bitmap)),
        reader_(job, {spans_.front().first, spans_.back().end}),
        ink_(spans_.size()) {}

  // Leaves the line's rows in rows_, from which area() is worked out, so ink() and area() hold for
  // the line counted last, and only after a success.
  int32_t count(int32_t line) {
    rows_ = rowSpan(frame_, bitmap_, line);
    std::ranges::fill(ink_, 0);
    for (int32_t row = rows_.first; row < rows_.end; ++row) {
      if (const int32_t code = reader_.read(row); code != SUCCESS) return code;
      reader_.addInk(spans_, ink_);
    }
    return SUCCESS;
  }

  size_t size() const { return ink_.size(); }
  uint64_t ink(size_t x) const { return ink_[x]; }
  uint64_t area(size_t x) const { return static_cast<uint64_t>(spans_[x].size()) * rows_.size(); }

 private:
  const BitmapDesc& bitmap_;
  const LineFrame& frame_;
  std::vector<PixelSpan> spans_;
  InkReader reader_;
  std::vector<uint64_t> ink_;
  PixelSpan rows_{};
};

// level * weight / total: rounded down, but to the nearest where the product could pass 31 bits.
int32_t shareOf(int32_t level, int32_t weight, int32_t total) {
  // 255 times 8421504 still fits in 31 bits; heavier weights go through mulDiv().
  return weight > INT32_MAX / kWhite ? mulDiv(weight, level, total) : level * weight / total;
}

// Stored rows as gray levels at the destination's width: interpolated when enlarged, averaged otherwise.
class GrayRows {
 public:
  // columns_ is declared first because enlarges() reads it while the other members are set up.
  // Neighbours exist only when columns are enlarged, and the reader's range must then reach the
  // last neighbour.
  GrayRows(const PaintJob& job, const LineFrame& frame)
      : columns_(frame.columns()),
        spans_(columnSpans(frame, job.bitmap)),
        neighbours_(enlarges() ? neighboursOf(spans_, job.bitmap.width) : std::vector<PixelSpan>()),
        reader_(job, {spans_.front().first, (enlarges() ? neighbours_ : spans_).back().end}),
        ink_(spans_.size()),
        neighbourInk_(neighbours_.size()) {
    for (Slot& slot : slots_) slot.levels.resize(spans_.size());
  }

  // Two neighbouring rows are valid together. Null on failure, and error() then tells why.
  const uint8_t* read(int32_t row) {
    // Rows n and n + 1 fall into different slots, so interpolateLine() can hold both pointers at
    // once, and successive lines between the same rows need no new read.
    Slot& slot = slots_[row % slots_.size()];
    if (slot.row == row) return slot.levels.data();
    error_ = reader_.read(row);
    if (error_ != SUCCESS) return nullptr;
    std::ranges::fill(ink_, 0);
    std::ranges::fill(neighbourInk_, 0);
    reader_.addInk(spans_, ink_);
    reader_.addInk(neighbours_, neighbourInk_);
    for (size_t x = 0; x < ink_.size(); ++x) slot.levels[x] = enlarges() ? interpolated(x) : averaged(x);
    // Set last, so that a failed read leaves the slot with its former row and the levels that
    // belong to it.
    slot.row = row;
    return slot.levels.data();
  }

  int32_t error() const { return error_; }

 private:
  struct Slot {
    int32_t row = -1;
    std::vector<uint8_t> levels;
  };

  // A pixel in the last column is its own neighbour.
  static std::vector<PixelSpan> neighboursOf(std::vector<PixelSpan> pixels, int32_t width) {
    for (PixelSpan& pixel : pixels) {
      if (pixel.end < width) pixel = {pixel.end, pixel.end + 1};
    }
    return pixels;
  }

  bool enlarges() const { return columns_.target > columns_.source; }

  // The phase is the neighbour's weight. From 2 columns to 5, pixel 1 has phase 2; a white pixel
  // with a black neighbour is then 3 parts white out of 5, which gives 255 * 3 / 5 = 153.
  uint8_t interpolated(size_t x) const {
    const int32_t phase = columns_.phaseAt(columns_.first + static_cast<int32_t>(x));
    const int32_t white = (ink_[x] ? 0 : columns_.target - phase) + (neighbourInk_[x] ? 0 : phase);
    return static_cast<uint8_t>(shareOf(kWhite, white, columns_.target));
  }

  uint8_t averaged(size_t x) const {
    const uint64_t size = spans_[x].size();
    // One black pixel among 4 gives 3 * 255 / 4 = 191.
    return static_cast<uint8_t>((size - ink_[x]) * kWhite / size);
  }

  const ScaleAxis& columns_;
  std::vector<PixelSpan> spans_;
  std::vector<PixelSpan> neighbours_;
  InkReader reader_;
  std::vector<uint64_t> ink_;
  std::vector<uint64_t> neighbourInk_;
  std::array<Slot, 2> slots_;
  int32_t error_ = SUCCESS;
};

int32_t interpolateLine(GrayRows& rows, const LineFrame& frame, int32_t height, int32_t line, uint8_t* out) {
  const ScaleAxis& lines = frame.lines();
  const int32_t offset = lines.offsetAt(line);
  const int32_t phase = lines.phaseAt(line);
  const int32_t row = frame.storedRow(offset);
  const uint8_t* own = rows.read(row);
  // The source clip keeps `row` inside the bitmap, but the next one can pass either edge, as a
  // flipped frame walks up the stored rows. With phase 0 it would weigh nothing, so it is not
  // read.
  const uint8_t* next = own && phase > 0 ? rows.read(std::clamp(frame.storedRow(offset + 1), 0, height - 1)) : own;
  if (!next) return rows.error();
  for (int32_t x = 0; x < frame.columns().count(); ++x) {
    const int32_t level = shareOf(own[x], lines.target - phase, lines.target) + shareOf(next[x], phase, lines.target);
    // Shares rounded to the nearest can add up to 256, from two of 127.5, and that would become 0
    // in a byte.
    out[x] = static_cast<uint8_t>(std::min(level, kWhite));
  }
  return SUCCESS;
}

// The levels are averaged across the columns already, so this takes their mean down the rows.
int32_t averageLine(GrayRows& rows, PixelSpan span, std::span<uint64_t> sums, uint8_t* out) {
  std::ranges::fill(sums, 0);
  for (int32_t row = span.first; row < span.end; ++row) {
    const uint8_t* levels = rows.read(row);
    if (!levels) return rows.error();
    for (uint64_t& sum : sums) sum += *levels++;
  }
  for (const uint64_t sum : sums) *out++ = static_cast<uint8_t>(sum / span.size());
  return SUCCESS;
}

bool isVast(const ScaleAxis& axis) { return int64_t{axis.source} * axis.target > INT32_MAX; }

}  // namespace

int32_t dspPaintMonoUnscaled(const PaintJob& job) {
  const LineFrame frame(job);
  if (frame.isEmpty()) return SUCCESS;
  const int32_t first = frame.storedColumn(frame.columns().first);
  const int32_t end = frame.storedColumn(frame.columns().end);
  SourceRows rows(job);
  return paintBands(job, frame, grayFormat(job), [&](int32_t line, uint8_t* out) {
    const uint8_t* pixels = rows.read(frame.storedRow(line), first, end);
    if (!pixels) return rows.error();
    // Column 13 lies in the byte that starts at column 8, so the phase is 5 there.
    dspExpandMonoBits(out, pixels, phaseOf(first, 1), end - first, inkBitOf(job.method));
    return SUCCESS;
  });
}

int32_t dspPaintMonoReduced(const PaintJob& job) {
  const LineFrame frame(job);
  if (frame.isEmpty()) return SUCCESS;
  BoxCounter boxes(job, frame);
  return paintBands(job, frame, grayFormat(job), [&](int32_t line, uint8_t* out) {
    if (const int32_t code = boxes.count(line); code != SUCCESS) return code;
    for (size_t x = 0; x < boxes.size(); ++x) {
      // Two black pixels in a box of 3 by 3 give 255 - 2 * 255 / 9 = 199.
      out[x] = static_cast<uint8_t>(kWhite - boxes.ink(x) * kWhite / boxes.area(x));
    }
    return SUCCESS;
  });
}

int32_t dspPaintMonoResampled(const PaintJob& job) {
  const LineFrame frame(job);
  if (frame.isEmpty()) return SUCCESS;
  GrayRows rows(job, frame);
  // Columns and lines are judged apart, so a picture can be interpolated across and averaged down.
  // Only averaging needs the sums.
  const bool enlargesLines = frame.lines().target > frame.lines().source;
  std::vector<uint64_t> sums(enlargesLines ? 0 : frame.columns().count());
  return paintBands(job, frame, grayFormat(job), [&](int32_t line, uint8_t* out) {
    if (enlargesLines) return interpolateLine(rows, frame, job.bitmap.height, line, out);
    return averageLine(rows, rowSpan(frame, job.bitmap, line), sums, out);
  });
}

int32_t dspPaintMonoScaled(const PaintJob& job) {
  const LineFrame frame(job, ClipRule::touching);
  // This can precede the test for an empty frame because dspPaintScaled() builds its own frame,
  // under the other clip rule, and tests that.
  if (isVast(frame.columns()) || isVast(frame.lines())) return dspPaintScaled(job);
  if (frame.isEmpty()) return SUCCESS;
  BoxCounter boxes(job, frame);
  const ScaleAxis& columns = frame.columns();
  const ScaleAxis& lines = frame.lines();
  // The factors are whole numbers: 1000 pixels to 300 counts as 3, and an enlarged axis as 0. One
  // threshold serves all boxes of the paint.
  const uint32_t threshold = blackThreshold(columns.source / columns.target, lines.source / lines.target);
  const bool inkBit = inkBitOf(job.method);
  return paintBands(job, frame, bilevelFormat(job), [&](int32_t line, uint8_t* out) {
    if (const int32_t code = boxes.count(line); code != SUCCESS) return code;
    // The inner comparison tells whether the pixel is black. Comparing that with inkBit sets the
    // bit for black pixels where ink is 1, and for white ones where ink is 0.
    for (size_t x = 0; x < boxes.size(); ++x) setSample(out, x, 1, (boxes.ink(x) >= threshold) == inkBit);
    return SUCCESS;
  });
}

}  // namespace vexo
