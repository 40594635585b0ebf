// The context modelling of T.800 Annex D: turns each coding pass over a block into a list of symbols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "j2k/blocks/code_block.h"
#include "j2k/blocks/mq_coder.h"

namespace vexo::j2k {

// Distortion is estimated from this many bits below the coded one, and counted in 2^-16 squared steps of its plane.
inline constexpr int kFractionBits = 5;
inline constexpr int kDistortionUnit = 65536;

// A column of a stripe gives at most ten symbols, and a model may scribble a little beyond the last.
inline constexpr size_t kMaxPassSymbols = 10 * kMaxBlockSamples / kStripeRows + 32;

struct PassRequest {
  int bit = 0;
  bool raw = false;    // signs go as they are, and not against their prediction
  bool exact = false;  // the last plane of a reversible block, which leaves no error
};

struct PassResult {
  size_t symbols = 0;
  int64_t distortion = 0;  // that the pass removes
};

// The passes must follow one another in their order, from the cleanup of the first plane that is not zero.
class PassModel {
 public:
  virtual ~PassModel() = default;

  // Unless `measured`, the passes need not report their distortion.
  virtual void start(const J2kCodeBlock& block, int planes, bool measured) = 0;

  virtual PassResult j2kSignificancePass(const PassRequest& pass, Symbol* symbols) = 0;
  virtual PassResult j2kRefinementPass(const PassRequest& pass, Symbol* symbols) = 0;
  virtual PassResult j2kCleanupPass(const PassRequest& pass, Symbol* symbols) = 0;
};

// Takes any block, sample by sample.
std::unique_ptr<PassModel> makePlainModel();

// Gives the same results for blocks of up to kAvx2ModelSide on each side, a whole stripe at a time.
inline constexpr int kAvx2ModelSide = 64;
std::unique_ptr<PassModel> makeAvx2Model();

}  // namespace vexo::j2k
