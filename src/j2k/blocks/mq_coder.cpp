#include "j2k/blocks/mq_coder.h"

#include <algorithm>

#include "j2k/markers.h"

namespace vexo::j2k {
namespace {

struct MqState {
  uint16_t qe;
  uint8_t afterMps;
  uint8_t afterLps;
};

// T.800 Table C.2
constexpr MqState kStates[] = {
    {0x5601, 1, 1},   {0x3401, 2, 6},   {0x1801, 3, 9},   {0x0AC1, 4, 12},  {0x0521, 5, 29},  {0x0221, 38, 33},
    {0x5601, 7, 6},   {0x5401, 8, 14},  {0x4801, 9, 14},  {0x3801, 10, 14}, {0x3001, 11, 17}, {0x2401, 12, 18},
    {0x1C01, 13, 20}, {0x1601, 29, 21}, {0x5601, 15, 14}, {0x5401, 16, 14}, {0x5101, 17, 15}, {0x4801, 18, 16},
    {0x3801, 19, 17}, {0x3401, 20, 18}, {0x3001, 21, 19}, {0x2801, 22, 19}, {0x2401, 23, 20}, {0x2201, 24, 21},
    {0x1C01, 25, 22}, {0x1801, 26, 23}, {0x1601, 27, 24}, {0x1401, 28, 25}, {0x1201, 29, 26}, {0x1101, 30, 27},
    {0x0AC1, 31, 28}, {0x09C1, 32, 29}, {0x08A1, 33, 30}, {0x0521, 34, 31}, {0x0441, 35, 32}, {0x02A1, 36, 33},
    {0x0221, 37, 34}, {0x0141, 38, 35}, {0x0111, 39, 36}, {0x0085, 40, 37}, {0x0049, 41, 38}, {0x0025, 42, 39},
    {0x0015, 43, 40}, {0x0009, 44, 41}, {0x0005, 45, 42}, {0x0001, 45, 43}, {0x5601, 46, 46},
};
constexpr int kUniformState = 46;

// The top byte of a context is the more probable symbol, the state, and that symbol again. XOR with a decision in the
// top bit makes it the index of the transition that follows, and makes the word negative for a less probable symbol.
constexpr int kTransitionShift = 24;
constexpr uint32_t kLessProbable = 0x80;

constexpr J2kMqContext contextOf(uint32_t state, uint32_t mps) {
  return (mps * kLessProbable + 2 * state + mps) << kTransitionShift | kStates[state].qe;
}

constexpr auto j2kMqBuildTables() {
  std::array<J2kMqContext, 2 * kLessProbable> transitions{};
  for (uint32_t state = 0; state < std::size(kStates); ++state) {
    const bool switches = kStates[state].qe == kStates[0].qe && state != kUniformState;
    for (uint32_t mps = 0; mps < 2; ++mps) {
      transitions[2 * state + mps] = contextOf(kStates[state].afterMps, mps);
      transitions[kLessProbable + 2 * state + mps] = contextOf(kStates[state].afterLps, switches ? 1 - mps : mps);
    }
  }
  return transitions;
}
constexpr auto kTransitions = j2kMqBuildTables();

constexpr uint32_t kHalf = 0x8000;
constexpr int kFirstCount = 12;
constexpr int kCarryBit = 27;  // of C, when a byte is due
constexpr uint32_t kStuffed = 0xFF;

// BYTEOUT, for a byte that fell due -ct shifts ago. A carry from those shifts goes straight into the bytes that a
// prompt coder would have fixed already, so the codeword may be spelt otherwise, but its value is the same. No marker
// can arise: C + A exceeds the bits that stay in C by less than 2^16, so a byte after 0xFF is below 0x80 + 0x10.
[[gnu::always_inline]] inline void j2kMqByteOut(J2kMqCoder& coder, uint8_t* segment) {
  int low = kCarryBit - coder.ct;
  if (coder.b != kStuffed) [[likely]] {
    coder.b += static_cast<uint32_t>(coder.c >> low);
    coder.c &= (uint64_t{1} << low) - 1;
  }
  segment[coder.next++] = static_cast<uint8_t>(coder.b);
  const int bits = bitsAfter(coder.b);
  low -= bits;
  coder.b = static_cast<uint32_t>(coder.c >> low);
  coder.c &= (uint64_t{1} << low) - 1;
  coder.ct += bits;
}

// Whether a symbol is the more probable one and whether it renormalises are as good as random, so both are computed and
// neither is branched on. C has 64 bits, and is emptied only when three bytes are due.
[[gnu::always_inline]] inline void encodeSymbol(J2kMqCoder& coder, uint8_t* segment, MqContexts& contexts,
                                                uint32_t symbol) {
  constexpr int kThreeBytesDue = -21;
  J2kMqContext& context = contexts[symbol / 2];
  const uint32_t state = context, qe = static_cast<uint16_t>(state), outcome = state ^ symbol << 31;
  const uint32_t following = kTransitions[outcome >> kTransitionShift];

  // The more probable symbol gets the larger sub-interval, and that of size Qe is the lower one.
  const uint32_t rest = coder.a - qe;
  const auto takesLower = static_cast<int32_t>((rest - qe) ^ outcome);
  const uint32_t interval = __builtin_expect_with_probability(takesLower < 0, true, 0.5) ? qe : rest;
  const bool renormalises = static_cast<int32_t>(outcome | (rest - kHalf)) < 0;
  context = __builtin_expect_with_probability(renormalises, true, 0.5) ? following : state;

  const int shift = __builtin_clz(interval) - __builtin_clz(kHalf);
  coder.a = interval << shift;
  coder.c = (coder.c + (qe & ~(takesLower >> 31))) << shift;
  coder.ct -= shift;
  if (coder.ct <= kThreeBytesDue) [[unlikely]] {
    j2kMqByteOut(coder, segment);
    j2kMqByteOut(coder, segment);
    j2kMqByteOut(coder, segment);
  }
}

[[gnu::always_inline]] inline void encodeArithmetic(J2kMqCoder& registers, uint8_t* segment, MqContexts& contexts,
                                                    std::span<const Symbol> symbols) {
  J2kMqCoder coder = registers;
  for (const uint32_t symbol : symbols) encodeSymbol(coder, segment, contexts, symbol);
  while (coder.ct <= 0) j2kMqByteOut(coder, segment);
  registers = coder;
}

// Each symbol waits for the one before it in its own segment, and little else, so a symbol of the other segment fills
// much of that wait.
[[gnu::always_inline]] inline void encodeBoth(J2kMqStream& first, J2kMqStream& second) {
  // Both sets of contexts on the stack, where they need no register to find them.
  std::array<MqContexts, 2> contexts{*first.contexts, *second.contexts};
  J2kMqCoder one = *first.coder, other = *second.coder;
  const size_t both = std::min(first.symbols.size(), second.symbols.size());
  uint8_t *const oneSegment = first.segment, *const otherSegment = second.segment;
  const Symbol *const ones = first.symbols.data(), *const others = second.symbols.data();
  for (size_t i = 0; i < both; ++i) {
    encodeSymbol(one, oneSegment, contexts[0], ones[i]);
    encodeSymbol(other, otherSegment, contexts[1], others[i]);
  }
  *first.coder = one;
  *second.coder = other;
  *first.contexts = contexts[0];
  *second.contexts = contexts[1];
  for (J2kMqStream* stream : {&first, &second}) {
    stream->symbols = stream->symbols.subspan(both);
    if (stream->symbols.empty()) encodeArithmetic(*stream->coder, stream->segment, *stream->contexts, {});
  }
}

VEXO_AVX2 void encodeArithmeticAvx2(J2kMqCoder& coder, uint8_t* segment, MqContexts& contexts,
                                    std::span<const Symbol> symbols) {
  encodeArithmetic(coder, segment, contexts, symbols);
}

VEXO_AVX2 void encodeBothAvx2(J2kMqStream& first, J2kMqStream& second) { encodeBoth(first, second); }

void finishRawByte(J2kMqCoder& coder, uint8_t* segment) {
  segment[coder.next++] = static_cast<uint8_t>(coder.b);
  coder.ct = bitsAfter(coder.b);
  coder.b = 0;
}

void j2kMqPutRawBit(J2kMqCoder& coder, uint8_t* segment, uint32_t bit) {
  if (coder.ct == 0) finishRawByte(coder, segment);
  coder.b = 2 * coder.b + bit;
  --coder.ct;
}

void flushRaw(J2kMqCoder& coder, uint8_t* segment, bool shortest) {
  if (!shortest && coder.b == kStuffed) finishRawByte(coder, segment);
  if (coder.ct == 8) return;
  for (uint32_t alternating = 0; coder.ct > 0; alternating ^= 1) {
    j2kMqPutRawBit(coder, segment, shortest ? 1 : alternating);
  }
  finishRawByte(coder, segment);
}

// Writes as much of C as keeps any continuation inside the interval.
void flushArithmetic(J2kMqCoder& coder, uint8_t* segment) {
  const auto pushOutByte = [&] {
    coder.c <<= coder.ct;
    coder.ct = 0;
    j2kMqByteOut(coder, segment);
  };
  for (int bits = kFirstCount - coder.ct; bits > 0; bits -= coder.ct) pushOutByte();
  pushOutByte();
}

// A decoder reads 1 bits after the end of its data. This takes bytes until they and those bits lie in the interval.
int arithmeticTruncationLength(const J2kMqCoder& coder, const uint8_t* segment) {
  constexpr int64_t kAllOnes = int64_t{256} << kCarryBit;
  int64_t lower = (int64_t{coder.b} << kCarryBit) + static_cast<int64_t>(coder.c << coder.ct);
  int64_t upper = lower + (int64_t{coder.a} << coder.ct);
  int length = coder.next;
  for (int bits = 8; lower >= kAllOnes || upper < kAllOnes; ++length) {
    const int64_t byte = length < 0 ? 0 : segment[length];
    const int64_t taken = byte << (kCarryBit + 8 - bits);
    lower = (lower - taken) * (1 << bits);
    upper = (upper - taken) * (1 << bits);
    bits = bitsAfter(byte);
  }
  return length;
}

}  // namespace

J2kMqContext j2kMqSetContext(int state, int mps) { return contextOf(state, mps); }

void j2kMqResetContexts(MqContexts& contexts) {
  // T.800 Table D.7
  contexts.fill(j2kMqSetContext(0, 0));
  contexts[0] = j2kMqSetContext(4, 0);
  contexts[kRunContext] = j2kMqSetContext(3, 0);
  contexts[kUniformContext] = j2kMqSetContext(kUniformState, 0);
}

J2kMqCoder j2kMqStart(bool raw) {
  return raw ? J2kMqCoder{.raw = true, .ct = 8} : J2kMqCoder{.a = kHalf, .ct = kFirstCount, .next = -1};
}

void j2kMqEncode(J2kMqCoder& coder, uint8_t* segment, MqContexts& contexts, std::span<const Symbol> symbols,
                 platform::SimdLevel simd) {
  if (coder.raw) {
    for (const Symbol symbol : symbols) j2kMqPutRawBit(coder, segment, symbol & 1);
  } else if (simd == platform::SimdLevel::avx2) {
    encodeArithmeticAvx2(coder, segment, contexts, symbols);
  } else {
    encodeArithmetic(coder, segment, contexts, symbols);
  }
}

void j2kMqEncodeBoth(J2kMqStream& first, J2kMqStream& second, platform::SimdLevel simd) {
  if (first.coder->raw || second.coder->raw) {
    for (J2kMqStream* stream : {&first, &second}) {
      j2kMqEncode(*stream->coder, stream->segment, *stream->contexts, stream->symbols, simd);
      stream->symbols = {};
    }
  } else if (simd == platform::SimdLevel::avx2) {
    encodeBothAvx2(first, second);
  } else {
    encodeBoth(first, second);
  }
}

int j2kMqFlush(J2kMqCoder coder, uint8_t* segment, bool shortest) {
  const J2kMqCoder last = coder;
  if (coder.raw) {
    flushRaw(coder, segment, shortest);
  } else {
    flushArithmetic(coder, segment);
  }
  if (shortest) return j2kMqTruncationLength(last, segment);
  return coder.next > 0 && segment[coder.next - 1] == kStuffed ? coder.next - 1 : coder.next;
}

int j2kMqTruncationLength(const J2kMqCoder& coder, const uint8_t* segment) {
  int length = coder.raw ? coder.next + (coder.ct == 8 ? 0 : 1) : arithmeticTruncationLength(coder, segment);
  // The decoder supplies trailing 1 bits itself.
  if (length > 0 && segment[length - 1] == kStuffed) --length;
  while (length >= 2 && segment[length - 2] == kStuffed && segment[length - 1] == kStuffed >> 1) length -= 2;
  return length;
}

}  // namespace vexo::j2k
