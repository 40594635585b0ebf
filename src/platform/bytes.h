// Numbers as bytes in a stated order, and the reader for everything that comes from outside.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace vexo {

static_assert(std::endian::native == std::endian::little);

template <class Number>
constexpr Number byteSwapped(Number value) {
  static_assert(std::is_arithmetic_v<Number>);
  if constexpr (sizeof(Number) == 2) {
    return std::bit_cast<Number>(__builtin_bswap16(std::bit_cast<uint16_t>(value)));
  } else if constexpr (sizeof(Number) == 4) {
    return std::bit_cast<Number>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
  } else if constexpr (sizeof(Number) == 8) {
    return std::bit_cast<Number>(__builtin_bswap64(std::bit_cast<uint64_t>(value)));
  } else {
    return value;
  }
}

// The addresses need no alignment.
template <class Number>
Number loadLittle(const void* source) {
  Number value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

template <class Number>
Number loadBig(const void* source) {
  return byteSwapped(loadLittle<Number>(source));
}

template <class Number>
void storeLittle(void* destination, std::type_identity_t<Number> value) {
  std::memcpy(destination, &value, sizeof value);
}

template <class Number>
void storeBig(void* destination, std::type_identity_t<Number> value) {
  storeLittle<Number>(destination, byteSwapped(value));
}

// Reads from a block and never past it. A read that does not fit gives zero (or no bytes), uses up the block and sets
// failed(), so a parser may read a whole record and ask once.
class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> bytes) : rest_(bytes) {}

  bool failed() const { return failed_; }
  bool atEnd() const { return rest_.empty(); }
  size_t remaining() const { return rest_.size(); }
  std::span<const uint8_t> rest() const { return rest_; }

  std::span<const uint8_t> take(uint64_t count) {
    if (count > rest_.size()) {
      failed_ = true;
      rest_ = rest_.last(0);
      return {};
    }
    const auto taken = rest_.first(static_cast<size_t>(count));
    rest_ = rest_.subspan(taken.size());
    return taken;
  }

  void skip(uint64_t count) { take(count); }
  uint8_t byte() { return little<uint8_t>(); }

  template <class Number>
  Number little() {
    const auto bytes = take(sizeof(Number));
    return bytes.empty() ? Number{} : loadLittle<Number>(bytes.data());
  }

  template <class Number>
  Number big() {
    return byteSwapped(little<Number>());
  }

 private:
  std::span<const uint8_t> rest_;
  bool failed_ = false;
};

}  // namespace vexo
