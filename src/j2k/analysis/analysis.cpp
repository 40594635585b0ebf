#include "j2k/analysis/analysis.h"

#include <array>
#include <cmath>
#include <utility>

#include "j2k/analysis/line_kernels.h"
#include "j2k/codestream/codestream.h"

namespace vexo::j2k {
namespace {

// One level of the transform. Even and odd rows and columns are those of the reference grid.
class J2kAnalysisStage final : public LineSink {
 public:
  J2kAnalysisStage(J2kResolution& resolution, J2kLineStore& store, float weight, MaskHandle mask)
      : bank_(resolution.component->bank),
        kernels_(lineKernels(resolution.component->tile->codestream->workspace.simd, bank_.reversible)),
        rect_(j2kResolutionRegion(resolution)),
        transposed_(viewOf(resolution).transpose),
        nextRow_(rect_.rows.first),
        rowsLeft_(rect_.rows.count) {
    for (int step = 0; step < bank_.steps; ++step) {
      const int shift = j2kFilterBankStepShift(bank_, step).value_or(0);
      steps_[step] = {bank_.taps[step], static_cast<int>(std::lround(std::ldexp(bank_.taps[step], shift))), shift};
      held_[step] = reserveRow(store);
    }
    even_ = reserveRow(store);
    odd_ = reserveRow(store);

    std::array<MaskHandle, 4> masks;
    if (mask && j2kResolutionRoiFlag(resolution)) masks = j2kMaskStageCreate(rect_, bank_, std::move(mask));
    sinks_[kLL] =
        j2kCreateAnalysis(*j2kLowerResolution(resolution), store, weight * gainOf(kLL), std::move(masks[kLL]));
    for (const Orientation band : {kHL, kLH, kHH}) {
      sinks_[band] = j2kCreateSubbandQueue(j2kResolutionBand(resolution, band), store, weight * gainOf(band),
                                           std::move(masks[band]));
    }
  }

  int32_t j2kPushLine(const Sample* line) override {
    if (rect_.empty()) return SUCCESS;
    const bool oddRow = (nextRow_++ & 1) != 0, last = nextRow_ == rect_.rows.end();
    Row& row = oddRow ? odd_ : even_;
    row.valid = true;
    row.odd = oddRow;
    const int firstHalf = static_cast<int>(rect_.columns.first & 1);
    kernels_.deinterleave(line, row.halves[firstHalf].samples(), row.halves[1 - firstHalf].samples(),
                          static_cast<int>(rect_.columns.count));
    if (transposed_) liftAlong(row);

    if (rect_.rows.count == 1) {
      if (oddRow) doubleLoneSamples(row);
      return j2kSplitRow(row);
    }
    if (oddRow && !last) return SUCCESS;  // it waits for the row below
    if (oddRow) even_.valid = false;
    int32_t code = liftAcross();
    while (last && rowsLeft_ > 0 && code == SUCCESS) code = liftAcross();
    return code;
  }

 private:
  struct Row {
    std::array<J2kLine, 2> halves;  // the even columns and the odd ones
    bool odd = false;
    bool valid = false;
  };

  Row reserveRow(J2kLineStore& store) const {
    const auto half = [&](Orientation band) {
      return j2kLineReserve(store, static_cast<int>(j2kSubbandRect(rect_, band).columns.count), bank_.reversible);
    };
    return {{half(kLL), half(kHL)}};
  }

  // The lifting leaves out the kernel's final scaling, and the quantiser makes up for it.
  float gainOf(Orientation band) const {
    const auto along = [&](Coord samples, Coord high) {
      return samples == 1 ? 1 : high ? bank_.highScale : bank_.lowScale;
    };
    return 1 / (along(rect_.rows.count, highPassOf(band).v) * along(rect_.columns.count, highPassOf(band).h));
  }

  // A signal of one sample at an odd place is all high-pass, which has twice the gain in the reversible transform.
  void doubleLoneSamples(const Row& row) const {
    if (!bank_.reversible) return;
    for (const J2kLine& half : row.halves) {
      for (int i = 0; i < half.count; ++i) half.samples()[i] *= 2;
    }
  }

  void liftAlong(const Row& row) const {
    if (rect_.columns.count == 1) {
      if (rect_.columns.first & 1) doubleLoneSamples(row);
      return;
    }
    for (int step = 0; step < bank_.steps; ++step) {
      const int parity = 1 - step % 2;
      const J2kLine &target = row.halves[parity], &neighbours = row.halves[1 - parity];
      Sample* source = neighbours.samples();
      source[-1] = source[0];
      source[neighbours.count] = source[neighbours.count - 1];
      if ((rect_.columns.first & 1) == parity) --source;
      kernels_.lift(target.samples(), source, source + 1, target.count, steps_[step]);
    }
  }

  // Each step updates `odd_` from the row that it holds and `even_`, and passes all three on: the updated row is the
  // next step's lower neighbour. At the top and the bottom a missing neighbour is mirrored.
  int32_t liftAcross() {
    for (int step = 0; step < bank_.steps; ++step) {
      Row& held = held_[step];
      const Row &upper = held.valid ? held : even_, &lower = even_.valid ? even_ : held;
      for (int half = 0; half < 2 && odd_.valid; ++half) {
        kernels_.lift(odd_.halves[half].samples(), upper.halves[half].samples(), lower.halves[half].samples(),
                      odd_.halves[half].count, steps_[step]);
      }
      std::swap(held, even_);
      std::swap(even_, odd_);
    }
    for (Row* row : {&even_, &odd_}) {
      if (!std::exchange(row->valid, false)) continue;
      if (const int32_t code = j2kSplitRow(*row); code != SUCCESS) return code;
    }
    return SUCCESS;
  }

  int32_t j2kSplitRow(const Row& row) {
    --rowsLeft_;
    if (!transposed_) liftAlong(row);
    for (int half = 0; half < 2; ++half) {
      if (row.halves[half].count == 0) continue;
      const int32_t code = sinks_[(row.odd ? kLH : kLL) + half]->j2kPushLine(row.halves[half].samples());
      if (code != SUCCESS) return code;
    }
    return SUCCESS;
  }

  const J2kFilterBank& bank_;
  const LineKernels& kernels_;
  Rect rect_;
  // Integer lifting rounds, so the codestream's columns must go first even when they are the view's rows.
  bool transposed_;
  Coord nextRow_;
  Coord rowsLeft_;  // to be split
  std::array<J2kLiftingStep, kMaxLiftingSteps> steps_;
  std::array<Row, kMaxLiftingSteps> held_;
  Row even_;
  Row odd_;
  std::array<std::unique_ptr<LineSink>, 4> sinks_;  // by Orientation
};

}  // namespace

std::unique_ptr<LineSink> j2kCreateAnalysis(J2kResolution& resolution, J2kLineStore& store, float weight,
                                            MaskHandle mask) {
  if (resolution.level == 0) {
    return j2kCreateSubbandQueue(j2kResolutionBand(resolution, kLL), store, weight, std::move(mask));
  }
  return std::make_unique<J2kAnalysisStage>(resolution, store, weight, std::move(mask));
}

}  // namespace vexo::j2k
