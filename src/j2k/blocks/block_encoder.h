// Tier-1 coding: a block's samples become an embedded code, with the length and the worth of every pass.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "j2k/blocks/code_block.h"
#include "j2k/blocks/pass_model.h"
#include "platform/cpu.h"

namespace vexo::j2k {

// All the memory that coding a block works in. Blocks that have one each can be coded at the same time.
struct BlockWorkspace {
  platform::SimdLevel simd = platform::bestSimdLevel();
  std::unique_ptr<PassModel> plainModel;
  std::unique_ptr<PassModel> avx2Model;
  std::vector<Symbol> symbols;
  std::vector<uint8_t> segment;
  std::unique_ptr<BlockWorkspace> beside;  // for the second block of a pair, made when first needed
};

struct BlockRequest {
  int planes = 0;  // to code, below the block's zero planes
  bool reversible = false;
  double weight = 0;  // of a squared error; 0 spares the estimates, and leaves only a reversible block's end a slope
  uint16_t threshold = 0;  // above 1, coding stops once the passes fall short of this slope
};

// Whether the block has a pass to code. One that has none is coded at once, wherever it is.
inline bool j2kBlockHasPasses(const J2kCodeBlock& block, const BlockRequest& request) {
  return request.planes > 0 && block.zeroPlanes < kMagnitudeBits;
}

// Fills in the block's passes and bytes.
void j2kEncodeBlock(BlockWorkspace& workspace, J2kCodeBlock& block, const BlockRequest& request);

// Codes two blocks side by side, which one thread does faster than one after the other, and gives each block the code
// that j2kEncodeBlock would.
void j2kEncodeBlockPair(BlockWorkspace& workspace, J2kCodeBlock& first, const BlockRequest& firstRequest,
                        J2kCodeBlock& second, const BlockRequest& secondRequest);

// Gives a slope to the passes on the convex hull of length against distortion, and 0 to the others.
void j2kComputeSlopes(std::span<CodedPass> passes, std::span<const float> distortions);

}  // namespace vexo::j2k
