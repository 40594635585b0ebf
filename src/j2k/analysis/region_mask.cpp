/*
 * Makes region masks on demand, from the top row down. A rectangle source yields the mask of a
 * tile-component, and a stage turns a resolution's mask into four band masks, widened by the reach
 * of the synthesis filters. The four handles share one stage: a pull on one of them runs the stage
 * until that band has a full row, and what this makes for other bands waits in their buffers.
 * Destroying a handle stops its band from collecting rows.
 */
#include "j2k/analysis/region_mask.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace vexo::j2k {
namespace {

constexpr uint8_t kInside = 255;

class J2kRegionRect final : public MaskSource {
 public:
  J2kRegionRect(const Rect& component, const Rect& region)
      : next_(component.origin()), region_(intersection(region, component)) {}

  void pull(std::span<uint8_t> row) override {
    std::fill(row.begin(), row.end(), 0);
    // The row counter advances on every pull, even for an empty region. next_.h stays at the
    // component's first column, so the fill starts relative to the row's left edge.
    if (region_.rows.holds(next_.v++) && !region_.empty()) {
      std::fill_n(row.begin() + (region_.columns.first - next_.h), region_.columns.count, kInside);
    }
  }

 private:
  Pair next_;
  Rect region_;
};

// Dilates the source's rows by the supports of the synthesis filters, and deals them out to the bands.
class J2kMaskStage {
 public:
  // The ring has to hold the widest window, so the high-pass support must not be smaller than the
  // low-pass one. A support of 2 gives five rows.
  J2kMaskStage(const Rect& rect, const J2kFilterBank& bank, MaskHandle source)
      : rect_(rect),
        supports_{bank.support(kSynthesisLow), bank.support(kSynthesisHigh)},
        source_(std::move(source)),
        nextInput_(rect.rows.first),
        nextOutput_(rect.rows.first),
        ring_(2 * supports_[1] + 1, std::vector<uint8_t>(rect.columns.count)),
        merged_(rect.columns.count) {}

  void j2kMaskBandPull(Orientation band, std::span<uint8_t> row) {
    // A released band gets no more samples, so pulling it here would never end.
    std::vector<uint8_t>& ready = outputs_[band].ready;
    while (ready.size() < row.size()) j2kMaskStageProduce();
    std::copy_n(ready.begin(), row.size(), row.begin());
    ready.erase(ready.begin(), ready.begin() + std::ssize(row));
  }

  void j2kMaskBandRelease(Orientation band) { outputs_[band] = {{}, true}; }

 private:
  struct Output {
    std::vector<uint8_t> ready;  // the few rows that are made and not yet pulled
    bool released = false;
  };

  // A new row takes the slot of the one that lies a whole ring above it.
  std::vector<uint8_t>& inputRow(Coord y) { return ring_[(y - rect_.rows.first) % std::ssize(ring_)]; }

  void j2kMaskStageProduce() {
    const Coord y = nextOutput_++, verticalHigh = y & 1, reach = supports_[verticalHigh];
    // The window is cut off at the edges of the resolution. An even y uses the low-pass reach and
    // feeds outputs 0 and 1; an odd y uses the high-pass reach and feeds 2 and 3.
    const Range window =
        Range::between(std::max(y - reach, rect_.rows.first), std::min(y + reach + 1, rect_.rows.end()));
    for (; nextInput_ < window.end(); ++nextInput_) source_->pull(inputRow(nextInput_));
    std::fill(merged_.begin(), merged_.end(), 0);
    for (Coord at = window.first; at < window.end(); ++at) {
      std::transform(merged_.begin(), merged_.end(), inputRow(at).begin(), merged_.begin(), std::bit_or<>());
    }

    for (const int high : {0, 1}) {
      Output& output = outputs_[2 * verticalHigh + high];
      // The parity of the absolute column decides the band, while x counts from the left edge.
      // With first column 3, high-pass starts at x = 0 and low-pass at x = 1.
      for (Coord x = (rect_.columns.first + high) & 1; x < rect_.columns.count && !output.released; x += 2) {
        const auto first = merged_.begin() + std::max<Coord>(x - supports_[high], 0);
        const auto last = merged_.begin() + std::min(x + supports_[high] + 1, rect_.columns.count);
        output.ready.push_back(*std::max_element(first, last));
      }
    }
  }

  Rect rect_;
  // Must stay declared before ring_, whose size is taken from it during construction.
  std::array<int, 2> supports_;  // low-pass, high-pass
  MaskHandle source_;
  Coord nextInput_;
  Coord nextOutput_;
  std::vector<std::vector<uint8_t>> ring_;
  std::vector<uint8_t> merged_;
  std::array<Output, 4> outputs_;
};

class J2kMaskBand final : public MaskSource {
 public:
  J2kMaskBand(std::shared_ptr<J2kMaskStage> stage, Orientation band) : stage_(std::move(stage)), band_(band) {}
  ~J2kMaskBand() override { stage_->j2kMaskBandRelease(band_); }

  void pull(std::span<uint8_t> row) override { stage_->j2kMaskBandPull(band_, row); }

 private:
  std::shared_ptr<J2kMaskStage> stage_;
  Orientation band_;
};

}  // namespace

MaskHandle j2kCreateRegionWindow(const Rect& component, const Rect& region) {
  return std::make_unique<J2kRegionRect>(component, region);
}

std::array<MaskHandle, 4> j2kMaskStageCreate(const Rect& resolution, const J2kFilterBank& bank, MaskHandle source) {
  const auto stage = std::make_shared<J2kMaskStage>(resolution, bank, std::move(source));
  std::array<MaskHandle, 4> bands;
  for (const Orientation band : {kLL, kHL, kLH, kHH}) bands[band] = std::make_unique<J2kMaskBand>(stage, band);
  return bands;
}

}  // namespace vexo::j2k
