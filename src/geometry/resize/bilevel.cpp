/*
 * Scales a black-and-white bitmap by counting black pixels: a target pixel turns black when the
 * source pixels behind it hold at least a threshold of them. For each target row the counts are
 * gathered from runs of the source rows, then turned into a packed row and written. When
 * consecutive target rows start at the same source row, the finished row is written again without
 * counting.
 */
#include <algorithm>
#include <vector>

#include "geometry/arithmetic.h"
#include "geometry/resize/methods.h"
#include "geometry/resize/weights.h"
#include "kernel/base/progress.h"
#include "kernel/palette/palette.h"
#include "kernel/pixels/rows.h"
#include "kernel/pixels/runs.h"
#include "platform/row_layout.h"

namespace vexo::resize {
namespace {

// A target row counts the source rows up to the next one's first. Where the height stays it counts that one too.
int64_t rowsCounted(int64_t row, int64_t sourceHeight, int64_t targetHeight) {
  // From 10 rows to 4 the target rows start at 0, 2, 5 and 7. Row 1 has 10 % 4 + 10 % 4 = 4, which
  // carries, so it counts 3 rows; row 0 counts 2.
  const bool carries =
      sourceHeight == targetHeight || row * sourceHeight % targetHeight + sourceHeight % targetHeight >= targetHeight;
  return std::max<int64_t>(sourceHeight / targetHeight, 1) + carries;
}

// Rows are counted from the top, so that lines thicken the same way in both of the usual perspectives.
uint32_t fromTop(const BitmapDesc& bitmap, int64_t row) {
  return static_cast<uint32_t>(bitmap.viewPerspective == PERSP_BOTTOM_LEFT ? bitmap.height - 1 - row : row);
}

// How many black source pixels each target column has seen.
class BlackCounts {
 public:
  BlackCounts(const BitmapDesc& source, int32_t targetWidth)
      : source_(source),
        lock_(source),
        blackBit_(imgGetGrayKind(&source) == GRAY_FALLING),
        spans_{targetWidth, source.width},
        work_(source.bytesPerLine),
        runs_(source.width),
        counts_(targetWidth) {}

  int32_t count(int64_t firstRow, int64_t rows) {
    std::ranges::fill(counts_, 0);
    for (int64_t row = firstRow; row < firstRow + rows; ++row) {
      // The count can reach one row beyond the height, as it does at the end when the height
      // stays. The last row is then counted twice.
      const uint32_t stored = fromTop(source_, std::min<int64_t>(row, source_.height - 1));
      if (const int32_t code = imgGetRowsAsRuns(&source_, work_.data(), runs_.get(), stored, 1); code != SUCCESS) {
        return code;
      }
      int32_t x = 0;
      forEachRun(runs_->runs(), 0, source_.width, [&](bool bit, uint32_t length) {
        const int32_t end = x + static_cast<int32_t>(length);
        if (bit == blackBit_) addRun(x, end);
        x = end;
      });
    }
    return SUCCESS;
  }

  // Black is written with the bit that stands for it in the source, so the target must share that
  // meaning.
  void toRow(uint32_t threshold, uint8_t* row) const {
    for (size_t x = 0; x < counts_.size(); ++x) setSample(row, x, 1, (counts_[x] >= threshold) == blackBit_);
  }

 private:
  void addRun(int32_t start, int32_t end) {
    // Without shrinking, a run adds one to each of its columns. It starts just after the column
    // that holds the pixel before it, so neighbouring runs neither overlap nor leave a gap.
    if (std::ssize(counts_) >= source_.width) {
      const int32_t endColumn = spans_.holding(end - 1) + 1;
      for (int32_t c = start > 0 ? spans_.holding(start - 1) + 1 : 0; c < endColumn; ++c) ++counts_[c];
      return;
    }
    // When shrinking, the run is cut at the column borders, and each column gains the number of
    // black pixels that fall in it.
    for (int32_t c = spans_.holding(start); start < end; ++c) {
      const int32_t border = std::min(spans_.startOf(c + 1), end);
      counts_[c] += border - start;
      start = border;
    }
  }

  const BitmapDesc& source_;
  StorageLock lock_;
  bool blackBit_;
  Intervals spans_;  // of source pixels, one for each target column
  std::vector<uint8_t> work_;
  RunBuffer runs_;
  std::vector<uint32_t> counts_;
};

}  // namespace

int32_t resampleBilevel(const BitmapDesc& source, BitmapDesc& target) {
  const uint32_t threshold = blackThreshold(source.width / target.width, source.height / target.height);
  BlackCounts counts(source, target.width);
  RowWriter writer(target);
  std::vector<uint8_t> pixels(target.bytesPerLine);
  int64_t countedRow = -1;
  return Progress(target.height).run([&](uint32_t row) {
    const int64_t sourceRow = int64_t{row} * source.height / target.height;
    if (sourceRow != countedRow) {
      const int32_t code = counts.count(sourceRow, rowsCounted(row, source.height, target.height));
      if (code != SUCCESS) return code;
      counts.toRow(threshold, pixels.data());
      countedRow = sourceRow;
    }
    return writer.write(fromTop(target, row), pixels.data());
  });
}

}  // namespace vexo::resize
