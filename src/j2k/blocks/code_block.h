// The working record of one code-block: its samples on the way into the block coder, its passes on the way out.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "j2k/geometry.h"
#include "j2k/params/values.h"

namespace vexo::j2k {

// A sample is a sign and a magnitude whose top bit is the band's most significant bit-plane.
inline constexpr uint32_t kSignBit = 0x80000000;
inline constexpr int kMagnitudeBits = 31;

inline constexpr int kStripeRows = 4;

// The first plane has only a cleanup pass.
constexpr int passesOfPlanes(int planes) { return planes > 0 ? 3 * planes - 2 : 0; }
inline constexpr int kMaxPasses = passesOfPlanes(kMagnitudeBits);

enum class PassKind { significance, refinement, cleanup };
constexpr PassKind kindOfPass(int pass) { return static_cast<PassKind>((pass + 2) % 3); }

// With kBypass, these passes are still arithmetically coded whole.
inline constexpr int kPassesBeforeBypass = 10;

constexpr bool isRawPass(uint8_t style, int pass) {
  return (style & kBypass) && pass >= kPassesBeforeBypass && kindOfPass(pass) != PassKind::cleanup;
}

// The passes from this one to the end of its codeword segment.
constexpr int passesLeftInSegment(uint8_t style, int pass) {
  if (style & kTerminateEveryPass) return 1;
  if (!(style & kBypass)) return INT_MAX;
  if (pass < kPassesBeforeBypass) return kPassesBeforeBypass - pass;
  return kindOfPass(pass) == PassKind::significance ? 2 : 1;
}

struct CodedPass {
  // 256 log2(distortion removed per byte / 2^32) + 65536, or 0 where the code is not worth cutting.
  uint16_t slope = 0;
  uint16_t length = 0;

  bool operator==(const CodedPass&) const = default;
};

struct J2kPrecinct;
struct J2kTagLeaf;

// A codestream lends its one record to each block in turn, so the arrays soon stop growing.
struct J2kCodeBlock {
  static constexpr int kColumnGroup = 8;

  int height() const { return static_cast<int>(region.rows.count); }
  int width() const { return static_cast<int>(region.columns.count); }
  int stripes() const { return ceilDivide(height(), kStripeRows); }
  int stride() const { return roundUp(width(), kColumnGroup); }

  Rect region;  // in its band, as the codestream has it
  View view;    // in which the analysis delivers its samples
  uint8_t style = 0;
  Orientation orientation = kLL;
  int planes = 0;      // the band's, with the shift of a region of interest
  int zeroPlanes = 0;  // those above the block's largest magnitude

  std::vector<uint32_t> samples;  // whole stripes of rows, stride() apart, and zero outside the block
  std::vector<CodedPass> passes;
  std::vector<uint8_t> bytes;

  J2kPrecinct* precinct = nullptr;  // while the block is lent out
  J2kTagLeaf* leaf = nullptr;       // on input null for a block that no header has told of
};

// Makes room for the samples of the block's region.
inline void j2kCodeBlockReserveSamples(J2kCodeBlock& block) {
  const int count = block.stripes() * kStripeRows * block.stride();
  if (count == block.height() * block.width()) {
    block.samples.resize(count);
  } else {
    block.samples.assign(count, 0);
  }
}

}  // namespace vexo::j2k
