// Lets go of the passes that a flush to a byte target can never write, while the blocks are still being coded, so
// that a lossy picture holds little more code than its target, and its codestream is the same byte for byte.
//
// The rate control takes the lowest slope threshold at which the layer fits its target. A layer at a threshold at or
// below some slope holds every pass above that slope, so once those passes alone take more bytes than the target,
// before any packet header, no such threshold can fit: the threshold found, and the one below it that the exact filling
// uses, both lie above it, and no pass at or below it is ever looked at again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "j2k/blocks/code_block.h"

namespace vexo::j2k {

struct J2kCodestream;
struct J2kTagLeaf;

struct J2kPassBound {
  static constexpr int kSlopesPerBin = 16;

  int64_t target = 0;                                 // of the one layer of the one flush, with the headers
  int lowestBin = 0;                                  // the passes of the bins below it are let go
  int64_t above = 0;                                  // bytes held in the bins from the lowest on
  int64_t below = 0;                                  // bytes that older blocks still hold below the lowest bin
  std::array<int64_t, 65536 / kSlopesPerBin> bins{};  // the bytes that each bin's passes add to their blocks
  std::vector<J2kTagLeaf*> holders;                   // the leaves that may hold passes below the lowest bin

  // The passes at or below it may go; negative while none may.
  int dropThreshold() const { return lowestBin * kSlopesPerBin - 1; }
};

// For the one flush that follows the coding, with one layer and this target. Each closed block then keeps no pass that
// that flush cannot write.
void j2kStartPassBound(J2kCodestream& codestream, int64_t target);

// How many of the block's passes, from the first, are worth holding.
int j2kPassesWorthHolding(const J2kCodestream& codestream, const J2kCodeBlock& block);

// Counts the passes that the leaf holds of its block. Once enough has come below the bound, the older leaves let go of
// theirs.
void j2kHoldPasses(J2kCodestream& codestream, const J2kCodeBlock& block, J2kTagLeaf& leaf);

}  // namespace vexo::j2k
