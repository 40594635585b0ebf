#include "j2k/codestream/pass_bound.h"

#include <iterator>
#include <memory>
#include <utility>

#include "j2k/blocks/tag_tree.h"
#include "j2k/codestream/codestream.h"

namespace vexo::j2k {
namespace {

// The older leaves let go of what they hold below the bound once it comes to this share of the target: each time,
// every leaf that holds passes is looked at.
constexpr int64_t kShareBeforeLettingGo = 2;

}  // namespace

void j2kStartPassBound(J2kCodestream& codestream, int64_t target) {
  codestream.passBound = std::make_unique<J2kPassBound>();
  codestream.passBound->target = target;
}

int j2kPassesWorthHolding(const J2kCodestream& codestream, const J2kCodeBlock& block) {
  auto end = static_cast<int>(block.passes.size());
  if (!codestream.passBound) return end;
  // The slopes that are not 0 fall from pass to pass, and a pass with none is written only before one with a slope.
  const int threshold = codestream.passBound->dropThreshold();
  while (end > 0 && block.passes[end - 1].slope <= threshold) --end;
  return end;
}

void j2kHoldPasses(J2kCodestream& codestream, const J2kCodeBlock& block, J2kTagLeaf& leaf) {
  if (!codestream.passBound) return;
  J2kPassBound& bound = *codestream.passBound;
  int64_t run = 0;
  for (int pass = 0; pass < leaf.kept; ++pass) {
    run += block.passes[pass].length;
    if (const uint16_t slope = block.passes[pass].slope; slope != 0) {
      bound.bins[slope / J2kPassBound::kSlopesPerBin] += run;
      bound.above += run;
      run = 0;
    }
  }
  bound.below += run;  // passes at the end that no threshold writes
  if (leaf.kept > 0) bound.holders.push_back(&leaf);

  while (bound.lowestBin + 1 < std::ssize(bound.bins) && bound.above - bound.bins[bound.lowestBin] > bound.target) {
    bound.above -= bound.bins[bound.lowestBin];
    bound.below += std::exchange(bound.bins[bound.lowestBin], 0);
    ++bound.lowestBin;
  }
  if (bound.lowestBin == 0 || bound.below < bound.target / kShareBeforeLettingGo) return;

  const int threshold = bound.dropThreshold();
  auto still = bound.holders.begin();
  for (J2kTagLeaf* holder : bound.holders) {
    if (holder->lowestSlope <= threshold) j2kTagNodeTrim(*holder, static_cast<uint16_t>(threshold), codestream.buffers);
    if (holder->kept > 0) *still++ = holder;
  }
  bound.holders.erase(still, bound.holders.end());
  bound.below = 0;
}

}  // namespace vexo::j2k
