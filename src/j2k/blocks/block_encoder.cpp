#include "j2k/blocks/block_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vexo::j2k {
namespace {

constexpr int kSlopesPerOctave = 256;
constexpr int kSlopeAtUnity = 65536 - 32 * kSlopesPerOctave;
constexpr int kLowestSlope = 2;

constexpr std::array kSegmentationSymbol{symbolOf(kUniformContext, 1), symbolOf(kUniformContext, 0),
                                         symbolOf(kUniformContext, 1), symbolOf(kUniformContext, 0)};

// The least distortion per byte that a run of passes ending in `last` removes, among the runs shorter than the first
// that removes none. 0 when there is no such run that takes a byte.
double worthOf(std::span<const CodedPass> passes, std::span<const float> distortions, int last) {
  double worth = INFINITY, distortion = 0;
  for (int pass = last, length = 0; pass >= 0; --pass) {
    distortion += distortions[pass];
    length += passes[pass].length;
    if (distortion <= 0) break;
    if (distortion < worth * length) worth = distortion / length;
  }
  return std::isinf(worth) ? 0 : worth;
}

PassModel& modelFor(BlockWorkspace& workspace, const J2kCodeBlock& block) {
  const bool vectorised =
      workspace.simd == platform::SimdLevel::avx2 && std::max(block.width(), block.height()) <= kAvx2ModelSide;
  std::unique_ptr<PassModel>& model = vectorised ? workspace.avx2Model : workspace.plainModel;
  if (!model) model = vectorised ? makeAvx2Model() : makePlainModel();
  return *model;
}

class BlockEncoder {
 public:
  BlockEncoder(BlockWorkspace& workspace, J2kCodeBlock& block, const BlockRequest& request)
      : workspace_(workspace), block_(block), request_(request), model_(modelFor(workspace, block)) {}

  void run() {
    const int planes = std::min(request_.planes, kMagnitudeBits - block_.zeroPlanes), count = passesOfPlanes(planes);
    workspace_.symbols.resize(kMaxPassSymbols + kSegmentationSymbol.size());
    model_.start(block_, planes, request_.weight > 0);

    bool stopped = false;
    for (int pass = 0; pass < count && !stopped; ++pass) {
      if (pass == segmentStart_) coder_ = j2kMqStart(isRawPass(block_.style, pass));
      if (pass == 0 || (block_.style & kResetContexts)) j2kMqResetContexts(contexts_);
      codePass(pass);
      stopped = fallsShort(pass);
      if (stopped || pass + 1 == count || passesLeftInSegment(block_.style, pass) == 1) endSegment();
    }

    if (request_.weight > 0) j2kComputeSlopes(block_.passes, distortions_);
    // However little the last pass is worth, the code is not lossless without it.
    if (request_.reversible && std::ssize(block_.passes) == count && block_.passes.back().slope == 0) {
      block_.passes.back().slope = 1;
    }
  }

 private:
  uint8_t* segment() const { return workspace_.segment.data() + 1; }

  void codePass(int pass) {
    const int plane = block_.zeroPlanes + (pass + 2) / 3;
    const bool exact = request_.reversible && plane + 1 == block_.zeroPlanes + request_.planes;
    const PassRequest what{kMagnitudeBits - 1 - plane, coder_.raw, exact};
    const PassKind kind = kindOfPass(pass);
    Symbol* symbols = workspace_.symbols.data();
    PassResult result = kind == PassKind::significance ? model_.j2kSignificancePass(what, symbols)
                        : kind == PassKind::refinement ? model_.j2kRefinementPass(what, symbols)
                                                       : model_.j2kCleanupPass(what, symbols);
    if (kind == PassKind::cleanup && (block_.style & kSegmentationSymbols)) {
      std::copy(kSegmentationSymbol.begin(), kSegmentationSymbol.end(), symbols + result.symbols);
      result.symbols += kSegmentationSymbol.size();
    }

    const int before = coder_.next;
    const size_t room = 1 + before + j2kMqRoomFor(result.symbols);
    if (workspace_.segment.size() < room) workspace_.segment.resize(2 * room);
    j2kMqEncode(coder_, segment(), contexts_, {symbols, result.symbols}, workspace_.simd);

    // The length is an estimate until the segment ends.
    block_.passes.push_back({0, static_cast<uint16_t>(coder_.next - before)});
    ends_[pass] = coder_;
    const double squaredSteps = static_cast<double>(result.distortion) / kDistortionUnit;
    distortions_[pass] = static_cast<float>(std::ldexp(squaredSteps * request_.weight / kDistortionUnit, -2 * plane));
  }

  // Whether none of the last three passes reaches the threshold. The picture cannot do without its lowest band.
  bool fallsShort(int pass) const {
    if (request_.threshold <= 1 || request_.weight <= 0 || block_.orientation == kLL || pass < 2) return false;
    const double wanted = std::exp2(static_cast<double>(request_.threshold - kSlopeAtUnity) / kSlopesPerOctave);
    const auto reaches = [&](int last) { return worthOf(block_.passes, distortions_, last) >= wanted; };
    return !reaches(pass) && !reaches(pass - 1) && !reaches(pass - 2);
  }

  void endSegment() {
    const int length = j2kMqFlush(coder_, segment(), !(block_.style & kPredictableTermination));
    const auto count = static_cast<int>(block_.passes.size());
    for (int pass = segmentStart_, taken = 0; pass < count; ++pass) {
      const int end =
          pass + 1 == count ? length : std::clamp(j2kMqTruncationLength(ends_[pass], segment()), taken, length);
      block_.passes[pass].length = static_cast<uint16_t>(end - taken);
      taken = end;
    }
    block_.bytes.insert(block_.bytes.end(), segment(), segment() + length);
    segmentStart_ = count;
  }

  BlockWorkspace& workspace_;
  J2kCodeBlock& block_;
  const BlockRequest& request_;
  PassModel& model_;
  MqContexts contexts_{};
  J2kMqCoder coder_;
  int segmentStart_ = 0;  // the first pass of the open segment
  std::array<J2kMqCoder, kMaxPasses> ends_;
  std::array<float, kMaxPasses> distortions_{};
};

}  // namespace

void j2kEncodeBlock(BlockWorkspace& workspace, J2kCodeBlock& block, const BlockRequest& request) {
  block.passes.clear();
  block.bytes.clear();
  if (request.planes > 0 && block.zeroPlanes < kMagnitudeBits) BlockEncoder(workspace, block, request).run();
}

void j2kComputeSlopes(std::span<CodedPass> passes, std::span<const float> distortions) {
  int steepestLater = 0;
  for (auto pass = static_cast<int>(passes.size()) - 1; pass >= 0; --pass) {
    const double worth = worthOf(passes, distortions, pass);
    int slope = 0;
    if (worth > 0) {
      const auto scaled = static_cast<float>(kSlopesPerOctave * std::log2(worth) + kSlopeAtUnity);
      slope = static_cast<int>(std::clamp<float>(scaled, kLowestSlope, UINT16_MAX));
    }
    passes[pass].slope = static_cast<uint16_t>(slope > steepestLater ? slope : 0);
    steepestLater = std::max(steepestLater, slope);
  }
}

}  // namespace vexo::j2k
