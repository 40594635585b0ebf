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

// Codes a block pass by pass. Each pass is modelled, then coded, then concluded, so that the coding of two blocks'
// passes can go side by side.
class BlockEncoder {
 public:
  BlockEncoder(BlockWorkspace& workspace, J2kCodeBlock& block, const BlockRequest& request)
      : workspace_(workspace), block_(block), request_(request), model_(modelFor(workspace, block)) {
    const int planes = std::min(request_.planes, kMagnitudeBits - block_.zeroPlanes);
    count_ = passesOfPlanes(planes);
    workspace_.symbols.resize(kMaxPassSymbols + kSegmentationSymbol.size());
    model_.start(block_, planes, request_.weight > 0);
  }

  // Codes the passes that are left, from the symbols of the one in hand if there are any.
  void run(std::span<const Symbol> pending = {}) {
    if (inPass_) codeRest(pending);
    while (more()) codeRest(modelPass());
    end();
  }

  bool more() const { return pass_ < count_ && !stopped_; }

  // Gives the symbols of the next pass, which its coder takes before the pass is concluded.
  std::span<const Symbol> modelPass() {
    if (pass_ == segmentStart_) coder_ = j2kMqStart(isRawPass(block_.style, pass_));
    if (pass_ == 0 || (block_.style & kResetContexts)) j2kMqResetContexts(contexts_);
    const int plane = planeOf(pass_);
    const bool exact = request_.reversible && plane + 1 == block_.zeroPlanes + request_.planes;
    const PassRequest what{kMagnitudeBits - 1 - plane, coder_.raw, exact};
    const PassKind kind = kindOfPass(pass_);
    Symbol* symbols = workspace_.symbols.data();
    result_ = kind == PassKind::significance ? model_.j2kSignificancePass(what, symbols)
              : kind == PassKind::refinement ? model_.j2kRefinementPass(what, symbols)
                                             : model_.j2kCleanupPass(what, symbols);
    if (kind == PassKind::cleanup && (block_.style & kSegmentationSymbols)) {
      std::copy(kSegmentationSymbol.begin(), kSegmentationSymbol.end(), symbols + result_.symbols);
      result_.symbols += kSegmentationSymbol.size();
    }

    before_ = coder_.next;
    const size_t room = 1 + before_ + j2kMqRoomFor(result_.symbols);
    if (workspace_.segment.size() < room) workspace_.segment.resize(2 * room);
    inPass_ = true;
    return {symbols, result_.symbols};
  }

  bool inPass() const { return inPass_; }
  J2kMqStream stream(std::span<const Symbol> symbols) { return {&coder_, segment(), &contexts_, symbols}; }

  void codeRest(std::span<const Symbol> symbols) {
    j2kMqEncode(coder_, segment(), contexts_, symbols, workspace_.simd);
    concludePass();
  }

  // Once the coder has taken all of the pass's symbols.
  void concludePass() {
    inPass_ = false;
    // The length is an estimate until the segment ends.
    block_.passes.push_back({0, static_cast<uint16_t>(coder_.next - before_)});
    ends_[pass_] = coder_;
    const double squaredSteps = static_cast<double>(result_.distortion) / kDistortionUnit;
    distortions_[pass_] =
        static_cast<float>(std::ldexp(squaredSteps * request_.weight / kDistortionUnit, -2 * planeOf(pass_)));

    stopped_ = fallsShort(pass_);
    if (stopped_ || pass_ + 1 == count_ || passesLeftInSegment(block_.style, pass_) == 1) endSegment();
    ++pass_;
  }

  void end() {
    if (request_.weight > 0) j2kComputeSlopes(block_.passes, distortions_);
    // However little the last pass is worth, the code is not lossless without it.
    if (request_.reversible && std::ssize(block_.passes) == count_ && block_.passes.back().slope == 0) {
      block_.passes.back().slope = 1;
    }
  }

 private:
  uint8_t* segment() const { return workspace_.segment.data() + 1; }
  int planeOf(int pass) const { return block_.zeroPlanes + (pass + 2) / 3; }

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
  int count_ = 0;  // of the passes to code
  int pass_ = 0;   // the next to model, or the one whose symbols are being coded
  bool stopped_ = false;
  bool inPass_ = false;  // between modelling a pass and concluding it
  PassResult result_;    // of that pass
  int before_ = 0;       // the segment's length before it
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
  if (j2kBlockHasPasses(block, request)) BlockEncoder(workspace, block, request).run();
}

void j2kEncodeBlockPair(BlockWorkspace& workspace, J2kCodeBlock& first, const BlockRequest& firstRequest,
                        J2kCodeBlock& second, const BlockRequest& secondRequest) {
  if (!j2kBlockHasPasses(first, firstRequest) || !j2kBlockHasPasses(second, secondRequest)) {
    j2kEncodeBlock(workspace, first, firstRequest);
    j2kEncodeBlock(workspace, second, secondRequest);
    return;
  }
  if (!workspace.beside) workspace.beside = std::make_unique<BlockWorkspace>();
  workspace.beside->simd = workspace.simd;
  for (J2kCodeBlock* block : {&first, &second}) {
    block->passes.clear();
    block->bytes.clear();
  }

  // A block whose pass runs out first goes on to its next pass while the other is still in its own.
  BlockEncoder one(workspace, first, firstRequest), other(*workspace.beside, second, secondRequest);
  std::span<const Symbol> ones, others;
  for (;;) {
    if (!one.inPass() && one.more()) ones = one.modelPass();
    if (!other.inPass() && other.more()) others = other.modelPass();
    if (!one.inPass() || !other.inPass()) break;
    J2kMqStream oneStream = one.stream(ones), otherStream = other.stream(others);
    j2kMqEncodeBoth(oneStream, otherStream, workspace.simd);
    ones = oneStream.symbols;
    others = otherStream.symbols;
    if (ones.empty()) one.concludePass();
    if (others.empty()) other.concludePass();
  }
  one.run(ones);
  other.run(others);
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
