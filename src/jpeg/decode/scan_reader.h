// The reader of entropy-coded data. It takes the stuffing out ahead of the decoders, many bytes at a time, so that
// they can load whole words with no test. Past a marker or the end of the input they read zeros.
#pragma once

#include <vector>

#include "jpeg/entropy.h"
#include "jpeg/streams.h"
#include "platform/bytes.h"

namespace vexo::jpeg {

// What the bits at the reader's position mean.
struct DecodedSymbol {
  uint8_t length;  // of the code; 0 when there is no such code
  uint8_t size;    // of the value that follows it
  uint8_t total;   // the two together
  uint8_t run;
};

// The look-up for one Huffman table: one step for short codes, two for the others.
class DecoderTable {
 public:
  static constexpr uint32_t kLookahead = 11;

  // A lossless table is read as runs and sizes too, since its category 16 has no bits.
  enum class Symbols { runsAndSizes, sizes };

  DecoderTable() = default;
  DecoderTable(const HuffmanTable& table, Symbols kind);

  // `bits` begins with the code. The first step gives length 0 and size 0 where it takes the second.
  VEXO_CODER_BODY DecodedSymbol firstStep(uint64_t bits) const { return short_[bits >> (64 - kLookahead)]; }

  VEXO_CODER_BODY DecodedSymbol secondStep(uint64_t bits) const {
    const size_t index = static_cast<size_t>(bits >> (64 - kMaxCodeLength)) - firstLong_;
    return index < long_.size() ? long_[index] : DecodedSymbol{};
  }

 private:
  std::array<DecodedSymbol, 1 << kLookahead> short_{};
  std::vector<DecodedSymbol> long_;  // by 16 bits less firstLong_: the long codes follow one another
  uint32_t firstLong_ = 0;
};

// A hot loop works on a copy, which the compiler can keep in registers.
struct BitSource {
  uint64_t bitBuffer = 0;  // the next bit is the highest
  uint32_t bitsValid = 0;
  const uint8_t* next = nullptr;

  // Leaves at least 56 valid bits.
  VEXO_CODER_BODY void refill() {
    bitBuffer |= loadBig<uint64_t>(next) >> bitsValid;
    next += (63 - bitsValid) / 8;
    bitsValid |= 56;
  }

  VEXO_CODER_BODY void skip(uint32_t count) {
    bitBuffer <<= count;
    bitsValid -= count;
  }

  VEXO_CODER_BODY uint32_t takeBits(uint32_t count) {
    refill();
    const auto bits = static_cast<uint32_t>(bitBuffer >> 1 >> (63 - count));
    skip(count);
    return bits;
  }

  // Refills, and consumes nothing. A symbol leaves enough bits for the next first step, which so need not wait.
  VEXO_CODER_BODY DecodedSymbol peek(const DecoderTable& table) {
    const DecodedSymbol symbol = table.firstStep(bitBuffer);
    refill();
    return symbol.length != 0 ? symbol : table.secondStep(bitBuffer);
  }

  // Consumes the symbol that peek gave, and gives its value (EXTEND of T.81 F.2.2.1).
  VEXO_CODER_BODY int32_t takeValue(DecodedSymbol symbol) {
    const uint64_t bits = bitBuffer << symbol.length;
    const int64_t negative = ~(static_cast<int64_t>(bits) >> 63);
    const auto magnitude = static_cast<int64_t>((bits ^ negative) >> 1 >> (63 - symbol.size));
    skip(symbol.total);
    return static_cast<int32_t>((magnitude ^ negative) - negative);
  }
};

class ScanReader {
 public:
  static constexpr int32_t kNoMarker = 0;

  explicit ScanReader(InputStream& in) : in_(in) {}
  ScanReader(const ScanReader&) = delete;
  ScanReader& operator=(const ScanReader&) = delete;

  // At the first byte after a scan header or a restart marker.
  void jpgFillBitBuffer();

  // Readies the source for the longest block. A copy of bits() must be stored back before any other call.
  VEXO_CODER_BODY void ensureBlock(BitSource& source) {
    if (source.next > limit_) [[unlikely]] {
      source.next = replenish(source.next);
    }
  }

  BitSource& bits() { return bits_; }

  // The bits between the source and the marker, once that is known; negative when it has read zeros in their place.
  VEXO_CODER_BODY ptrdiff_t bitsLeft(const BitSource& source) const {
    return 8 * (end_ - source.next) + static_cast<ptrdiff_t>(source.bitsValid);
  }

  // The code that ended the data and was consumed with it, kEndOfInput, or kNoMarker while neither is in sight.
  int32_t marker() const { return marker_; }

  bool markerWithin(ptrdiff_t bitCount) const { return marker_ != kNoMarker && bitsLeft(bits_) <= bitCount; }

  // Drops the data up to the marker.
  void skipToMarker();

  // Takes a marker that was read past the data, as if the data had ended with it.
  void stopAt(int32_t marker);

 private:
  static constexpr size_t kCapacity = 8192;
  static constexpr size_t kReach = 2 * kLongestBlock;  // a block, and the words loaded around it
  static constexpr size_t kOverrun = 2 * sizeof(uint64_t);

  const uint8_t* replenish(const uint8_t* next);

  InputStream& in_;
  uint8_t data_[kCapacity + kOverrun + kReach];
  uint8_t* end_ = data_;
  const uint8_t* limit_ = data_;
  int32_t marker_ = kNoMarker;
  BitSource bits_;
};

}  // namespace vexo::jpeg
