// The writer of entropy-coded data. Coders append bits to a staging buffer with no test at all; the zero after each
// 0xFF is added later, many bytes at a time, on the way to the output.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>

#include "jpeg/entropy.h"
#include "jpeg/streams.h"
#include "platform/bytes.h"
#include "platform/cpu.h"

namespace vexo::jpeg {

struct Bits {
  uint32_t value = 0;
  uint32_t count = 0;
};

// A hot loop works on a copy, which the compiler can keep in registers.
struct BitCursor {
  uint64_t bitBuffer = 0;
  uint32_t pending = 0;
  uint8_t* next = nullptr;

  // At most kLongestAppend bits may be added between two spills.
  static constexpr uint32_t kLongestAppend = 56;

  VEXO_CODER_BODY void add(uint64_t value, uint32_t count) {
    bitBuffer = bitBuffer << count | value;
    pending += count;
  }

  VEXO_CODER_BODY void spill() {
    storeBig<uint64_t>(next, bitBuffer << (-pending % 64));
    next += pending / 8;
    pending %= 8;
  }

  VEXO_CODER_BODY void put(Bits bits) {
    add(bits.value, bits.count);
    spill();
  }
};

// Bits in one word, for the tables that a hot loop reads with a single look-up.
inline constexpr uint32_t kPackedCountBits = 8;
inline constexpr uint32_t kPackedCountMask = (1u << kPackedCountBits) - 1;

VEXO_CODER_BODY uint32_t packBits(Bits bits) { return bits.value << kPackedCountBits | bits.count; }
VEXO_CODER_BODY Bits unpackBits(uint32_t packed) { return {packed >> kPackedCountBits, packed & kPackedCountMask}; }

class BitWriter {
 public:
  static constexpr uint32_t kCapacity = 16384;

  BitWriter(OutputStream& out, platform::SimdLevel level) : out_(out), level_(level) {}
  BitWriter(const BitWriter&) = delete;
  BitWriter& operator=(const BitWriter&) = delete;

  // The cursor, with room for `bytes`, at most kCapacity. A failure of the output shows in its status.
  BitCursor& jpgEnsureOutput(uint32_t bytes) {
    if (static_cast<uint32_t>(cursor_.next - staged_) + bytes > kCapacity) drain();
    return cursor_;
  }

  void jpgPutBits(Bits bits) { jpgEnsureOutput(kLongestSample).put(bits); }

  // Fills the last byte with ones, and leaves it staged.
  void jpgFlushBitsNoCommit();

  // The same, and writes out all that is staged.
  int32_t jpgFlushBits();

  int32_t jpgWriteMarker(uint8_t code);

 private:
  void drain();

  OutputStream& out_;
  platform::SimdLevel level_;
  uint8_t staged_[kCapacity + sizeof(uint64_t)];
  uint8_t stuffed_[2 * kCapacity];
  BitCursor cursor_{.next = staged_};
};

// A magnitude's category as the count, and the bits that tell the value within it (T.81 F.1.2.1). Category 16 holds
// one value and has no bits.
VEXO_CODER_BODY Bits categorise(int32_t value) {
  const auto category = static_cast<uint32_t>(31 - std::countl_zero(2 * static_cast<uint32_t>(std::abs(value)) + 1));
  return {static_cast<uint32_t>(value + (value >> 31)) & ((1u << category) - 1), category};
}

// The code of each symbol.
struct SymbolCodes {
  std::array<Bits, kSymbolCount> codes{};

  SymbolCodes() = default;
  explicit SymbolCodes(const HuffmanTable& table);

  // The code for a run of zeros and the value's category, then the value's bits.
  VEXO_CODER_BODY Bits encode(uint32_t run, int32_t value) const {
    const Bits extra = categorise(value);
    const Bits code = codes[runSizeSymbol(run, extra.count)];
    if (extra.count == kMaxCategory) return code;
    return {code.value << extra.count | extra.value, code.count + extra.count};
  }
};

}  // namespace vexo::jpeg
