// The bits of a packet header. A byte that follows 0xFF holds only seven, so that no header contains a marker.
#pragma once

#include <cstdint>

#include "j2k/markers.h"
#include "platform/bytes.h"

namespace vexo::j2k {

class J2kHeaderBitWriter {
 public:
  explicit J2kHeaderBitWriter(J2kOutput& output) : output_(output) {}

  void j2kHeaderPutBit(bool bit) {
    if (free_ == 0) putByte();
    byte_ = 2 * byte_ + (bit ? 1 : 0);
    --free_;
  }

  void j2kHeaderPutBits(uint32_t value, int count) {
    while (count-- > 0) j2kHeaderPutBit(count < 32 && (value >> count & 1) != 0);
  }

  // Pads with 0 bits, and never ends in 0xFF.
  void j2kHeaderBitsFlush() {
    while (free_ < 8) putByte();
  }

 private:
  void putByte() {
    byte_ <<= free_;
    output_.put(byte_, 1);
    free_ = bitsAfter(byte_);
    byte_ = 0;
  }

  J2kOutput& output_;
  uint32_t byte_ = 0;
  int free_ = 8;
};

// Gives 0 bits once the source has run out.
class HeaderBitReader {
 public:
  explicit HeaderBitReader(ByteReader& source) : source_(source) {}

  bool bit() {
    if (left_ == 0) {
      left_ = bitsAfter(byte_);
      byte_ = source_.byte();
    }
    return (byte_ >> --left_ & 1) != 0;
  }

  // A value that does not fit stays at the largest that does.
  int32_t bits(int count) {
    int64_t value = 0;
    while (count-- > 0) value = std::min<int64_t>(2 * value + (bit() ? 1 : 0), INT32_MAX);
    return static_cast<int32_t>(value);
  }

  void finish() {
    if (byte_ == 0xFF) source_.skip(1);
  }

 private:
  ByteReader& source_;
  uint8_t byte_ = 0;
  int left_ = 0;
};

}  // namespace vexo::j2k
