// Collects a band's rows into a stripe of code-blocks, then quantises and codes each of them.
#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "j2k/analysis/analysis.h"
#include "j2k/analysis/block_coders.h"
#include "j2k/analysis/line_kernels.h"
#include "j2k/codestream/codestream.h"

namespace vexo::j2k {
namespace {

// The place in a block's words of the sample at this row and column of the view.
int wordIndexOf(const J2kCodeBlock& block, Pair size, int row, int column) {
  // `size` is in the view's directions, so flips are undone before the axes are exchanged. For 3
  // rows of 4 columns flipped horizontally, row 1, column 0 becomes row 1, column 3, at stride +
  // 3, or at 3 * stride + 1 if the axes are exchanged.
  const View& view = block.view;
  const Pair at = view.exchanged(
      Pair{view.flipVertical ? size.v - 1 - row : row, view.flipHorizontal ? size.h - 1 - column : column});
  return static_cast<int>(at.v * block.stride() + at.h);
}

// The constructor reserves room for one stripe, so the store must be allocated before the first
// line is pushed. Lines are then copied in until the stripe is full, when j2kCodeStripe quantises
// and submits its blocks from left to right and the same memory takes the next stripe.
class J2kSubbandQueue final : public LineSink {
 public:
  J2kSubbandQueue(J2kBand& band, J2kLineStore& store, float weight, MaskHandle mask)
      : band_(band),
        component_(*band.resolution->component),
        codestream_(*component_.tile->codestream),
        kernels_(lineKernels(codestream_.workspace.simd, reversible())),
        grid_(j2kBandBlockGrid(band)),
        blockRow_(grid_.rows.first),
        scale_(static_cast<float>(
            std::ldexp(reversible() ? 1 : 1 / (double{band.step} * weight), kMagnitudeBits - band.magnitudeBits))) {
    const Rect region = j2kBandRegion(band);
    // An empty band leaves stripeRows_ at 0, so pushing a line to it gives ERR_J2K_INTERNAL.
    if (region.empty()) return;
    // Room for the tallest stripe. The actual height is in stripeRows_ and can differ from one row
    // of blocks to the next.
    const Coord rows = std::min(codestream_.view.exchanged(band.blocks.size).v, region.rows.count);
    stripe_ =
        j2kLineStoreReserveRows(store, static_cast<int>(region.columns.count), static_cast<int>(rows), reversible());
    stripeRows_ = j2kBandBlockSize(band, grid_.origin()).v;
    // Without a shift or a weight the mask would change nothing. It is then not kept, which spares
    // the work of making it.
    if (!mask || (roiShift() == 0 && !component_.roiWeight)) return;
    mask_ = std::move(mask);
    maskRows_.resize(rows * stripe_.count);
  }

  int32_t j2kPushLine(const Sample* line) override {
    if (row_ >= stripeRows_) return ERR_J2K_INTERNAL;
    std::copy_n(line, stripe_.count, stripe_.samples() + row_ * rowStrideOf(stripe_.count));
    // One mask row is pulled for each line, which keeps the two in step.
    if (mask_) mask_->pull(std::span(maskRows_).subspan(row_ * stripe_.count, stripe_.count));
    return ++row_ < stripeRows_ ? SUCCESS : j2kCodeStripe();
  }

 private:
  // What quantising a block has found.
  struct Contents {
    uint32_t magnitudes = 0;  // all of them, ORed
    // These defaults describe a block without a mask, which belongs wholly to the region.
    bool region = true;
    bool background = false;
  };

  bool reversible() const { return component_.style.reversible; }
  // The number of bit-planes that the region is raised above the background.
  int roiShift() const { return band_.planes - band_.magnitudeBits; }

  uint32_t quantise(J2kCodeBlock& block, Pair size, int firstColumn) {
    const auto rows = static_cast<int>(size.v), columns = static_cast<int>(size.h);
    BlockSamples samples{stripe_.samples() + firstColumn,
                         static_cast<ptrdiff_t>(rowStrideOf(stripe_.count)),
                         block.samples.data(),
                         block.stride(),
                         rows,
                         columns};
    if (block.view.plain()) return kernels_.quantise(samples, scale_);

    // The kernel writes row by row, which does not suit a flipped or exchanged view. The words go
    // to a buffer first and are then moved one at a time.
    viewWords_.resize(rows * columns);
    samples.words = viewWords_.data();
    samples.wordStride = columns;
    const uint32_t magnitudes = kernels_.quantise(samples, scale_);
    for (int i = 0; i < rows * columns; ++i) {
      block.samples[wordIndexOf(block, size, i / columns, i % columns)] = viewWords_[i];
    }
    return magnitudes;
  }

  // Moves the background's magnitudes below the region's bit-planes, where the region's own fractions must not reach.
  Contents applyMask(J2kCodeBlock& block, Pair size, int firstColumn) const {
    // With a shift, only the top magnitudeBits bits below the sign are kept: 10 of them give
    // 0x7FE00000. Shifts are capped at 31 because shifting a 32-bit word by 32 is undefined.
    const uint32_t whole = roiShift() > 0 ? ~kSignBit & ~(~kSignBit >> std::min(band_.magnitudeBits, 31)) : ~kSignBit;
    Contents contents{0, false, false};
    for (int row = 0; row < size.v; ++row) {
      for (int column = 0; column < size.h; ++column) {
        // Without a mask every sample counts as inside, and just the fractions are removed.
        const bool inside = !mask_ || maskRows_[row * stripe_.count + firstColumn + column] != 0;
        uint32_t& word = block.samples[wordIndexOf(block, size, row, column)];
        const uint32_t magnitude = (word & whole) >> (inside ? 0 : std::min(roiShift(), 31));
        word = (word & kSignBit) | magnitude;
        contents.magnitudes |= magnitude;
        (inside ? contents.region : contents.background) = true;
      }
    }
    return contents;
  }

  // Quantises the block and says how it is to be coded.
  int32_t prepareBlock(J2kCodeBlock& block, Pair size, int firstColumn, BlockRequest& request) {
    // Reversible coding cannot drop planes, so too many are refused. This must precede quantise,
    // where they would make the kernel's shift negative.
    if (reversible() && (mask_ ? band_.planes : band_.magnitudeBits) > kMagnitudeBits) return ERR_J2K_OPTIONS;
    j2kCodeBlockReserveSamples(block);
    Contents contents{quantise(block, size, firstColumn)};
    if (contents.magnitudes & kSignBit) return ERR_J2K_OPTIONS;
    if (mask_ || roiShift() > 0) contents = applyMask(block, size, firstColumn);

    const int planes = std::min(contents.background ? band_.planes : band_.magnitudeBits, kMagnitudeBits);
    // The sign bit is clear here, hence the - 1. An OR of 0x10000000 has 3 leading zeros and so 2
    // zero planes; of 10 planes, 8 are coded. If all magnitudes are zero, the cap makes the count
    // equal to planes and none is coded.
    block.zeroPlanes = std::min(std::countl_zero(contents.magnitudes) - 1, planes);
    double weight = reversible() && codestream_.keepsAllPasses ? 0 : j2kBandDistortionScale(band_);
    // Squared because distortion is a squared error: a weight of 2 counts four times. With a
    // shift, blocks of pure background are weighted too.
    if ((contents.region || roiShift() > 0) && component_.roiWeight) weight *= std::pow(*component_.roiWeight, 2);
    request = {planes - block.zeroPlanes, reversible(), weight, j2kMinSlopeThreshold(codestream_)};
    return SUCCESS;
  }

  J2kBlockCoders& coders() {
    if (codestream_.coders) return *codestream_.coders;
    // Made when the first stripe is coded, and then kept for later ones.
    if (!ownCoders_) ownCoders_ = std::make_unique<J2kBlockCoders>(1, codestream_.workspace);
    return *ownCoders_;
  }

  int32_t j2kCodeStripe() {
    J2kBlockCoders& coders = this->coders();
    // A threshold predicted from the blocks so far must see every one of them closed, as it would on one thread.
    const bool inOrder = codestream_.histogram != nullptr;
    int firstColumn = 0;
    for (Pair index{blockRow_, grid_.columns.first}; index.h < grid_.columns.end(); ++index.h) {
      J2kCodeBlock* block = nullptr;
      // After a failure row_ stays at stripeRows_, so further lines are refused.
      if (const int32_t code = coders.j2kOpenBlock(band_, index, block); code != SUCCESS) return code;
      const Pair size = block->view.exchanged(block->region.size());
      // Comes before prepareBlock, which asks for the threshold.
      if (inOrder) coders.j2kFinishBlocks();
      BlockRequest request;
      if (const int32_t code = prepareBlock(*block, size, firstColumn, request); code != SUCCESS) return code;
      coders.j2kSubmitBlock(band_, request);
      firstColumn += static_cast<int>(size.h);
    }
    coders.j2kEndStripe();
    // The stripe can be overwritten now, since quantising has put the samples into the blocks' own
    // words.
    row_ = 0;
    stripeRows_ = j2kBandBlockSize(band_, {++blockRow_, grid_.columns.first}).v;
    return SUCCESS;
  }

  J2kBand& band_;
  const J2kTileComponent& component_;
  J2kCodestream& codestream_;
  const LineKernels& kernels_;
  Rect grid_;
  Coord blockRow_;
  float scale_;  // puts the band's most significant bit-plane at the top of a magnitude
  J2kLine stripe_;
  Coord stripeRows_ = 0;
  int row_ = 0;
  MaskHandle mask_;
  // Rows lie stripe_.count apart, without the margins that the rows of stripe_ have.
  std::vector<uint8_t> maskRows_;
  std::vector<uint32_t> viewWords_;
  std::unique_ptr<J2kBlockCoders> ownCoders_;  // when the codestream lends none
};

}  // namespace

std::unique_ptr<LineSink> j2kCreateSubbandQueue(J2kBand& band, J2kLineStore& store, float weight, MaskHandle mask) {
  return std::make_unique<J2kSubbandQueue>(band, store, weight, std::move(mask));
}

}  // namespace vexo::j2k
