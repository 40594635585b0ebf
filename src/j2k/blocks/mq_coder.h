// The MQ arithmetic coder of T.800 Annex C, its raw bypass, and the shortest prefix of a codeword that decodes a pass.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/cpu.h"

namespace vexo::j2k {

// Contexts 0 to 8 code whether a sample is still zero.
inline constexpr int kRunContext = 9;
inline constexpr int kFirstSignContext = 10;        // of five
inline constexpr int kFirstRefinementContext = 15;  // of three
inline constexpr int kUniformContext = 18;

// A decision and its context. The passes list them, and the coder then runs through the list without a branch on any.
using Symbol = uint8_t;
constexpr Symbol symbolOf(int context, uint32_t decision) { return static_cast<Symbol>(2 * context + decision); }

// Qe in the lower half, and above it the state and its more probable symbol.
using J2kMqContext = uint32_t;
using MqContexts = std::array<J2kMqContext, kUniformContext + 1>;

J2kMqContext j2kMqSetContext(int state, int mps);
void j2kMqResetContexts(MqContexts& contexts);

// The registers. A copy taken after a pass is all that is needed to find the pass's length later.
struct J2kMqCoder {
  bool raw = false;
  uint32_t a = 0;
  uint64_t c = 0;
  int ct = 0;      // the shifts or raw bits until the next byte is due
  uint32_t b = 0;  // the byte that a carry may still reach
  int next = 0;    // its place in the segment; -1 for the byte that precedes an arithmetic codeword
};

// A segment's buffer needs one writable byte before it, and this much room for what some symbols and a flush add.
constexpr size_t j2kMqRoomFor(size_t symbols) { return 3 * symbols + 8; }

J2kMqCoder j2kMqStart(bool raw);

// A raw coder writes the decisions as they are and ignores the contexts.
void j2kMqEncode(J2kMqCoder& coder, uint8_t* segment, MqContexts& contexts, std::span<const Symbol> symbols,
                 platform::SimdLevel simd);

// A segment that is being coded, with its own coder and contexts.
struct J2kMqStream {
  J2kMqCoder* coder;
  uint8_t* segment;
  MqContexts* contexts;
  std::span<const Symbol> symbols;
};

// Codes two independent segments side by side, which is faster than one after the other, until the symbols of one or
// both run out, and leaves each stream the symbols that are left. A coder whose symbols ran out is left as j2kMqEncode
// would leave it after them all.
void j2kMqEncodeBoth(J2kMqStream& first, J2kMqStream& second, platform::SimdLevel simd);

// Terminates the segment, at its shortest or predictably (T.800 D.4.2), and gives its length.
int j2kMqFlush(J2kMqCoder coder, uint8_t* segment, bool shortest);

// How much of a terminated segment a decoder needs for all that was coded when the coder was in this state.
int j2kMqTruncationLength(const J2kMqCoder& coder, const uint8_t* segment);

}  // namespace vexo::j2k
