// The markers and value ranges of T.800 Annex A, and the bounded buffer that a codestream is written into.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/result.h"

namespace vexo::j2k {

enum Marker : uint16_t {
  kSoc = 0xFF4F,
  kSiz = 0xFF51,
  kCod = 0xFF52,
  kCoc = 0xFF53,
  kTlm = 0xFF55,
  kPlt = 0xFF58,
  kQcd = 0xFF5C,
  kQcc = 0xFF5D,
  kRgn = 0xFF5E,
  kPoc = 0xFF5F,
  kPpm = 0xFF60,
  kPpt = 0xFF61,
  kCrg = 0xFF63,
  kCom = 0xFF64,
  kSot = 0xFF90,
  kSop = 0xFF91,
  kEph = 0xFF92,
  kSod = 0xFF93,
  kEoc = 0xFFD9,
};

inline constexpr int kMarkerBytes = 2;
inline constexpr int kLengthBytes = 2;
inline constexpr int kSotBytes = 12;
inline constexpr int kSopBytes = 6;
inline constexpr int kMaxSegmentLength = 65535;  // with the length field, without the marker

// PLT holds a length as groups of bits, the most significant first.
inline constexpr int kLengthGroupBits = 7;
inline constexpr int kMoreLengthGroups = 0x80;

inline constexpr int kMaxComponents = 16384;
inline constexpr int kMaxPrecision = 38;
inline constexpr int kMaxSubsampling = 255;
inline constexpr int kMaxTiles = 65535;
inline constexpr int kMaxTileParts = 255;
inline constexpr int kMaxLayers = 65535;
inline constexpr int kMaxLevels = 32;
inline constexpr int kMaxGuardBits = 7;
inline constexpr int kMaxStepExponent = 31;
inline constexpr int kMaxRoiShift = 255;
inline constexpr int kMinBlockSide = 4;
inline constexpr int kMaxBlockSamples = 4096;
inline constexpr int kMaxPrecinctSide = 32768;

enum Progression : uint8_t { kLRCP, kRLCP, kRPCL, kPCRL, kCPRL };

// In coded data a byte after 0xFF holds only seven bits, so that no two bytes read as a marker.
constexpr int bitsAfter(int64_t byte) { return byte == 0xFF ? 7 : 8; }

// Writes big-endian fields and never past its buffer. It remembers the first failure, so a writer may emit a whole
// header and ask once. Without a buffer it only counts.
class J2kOutput {
 public:
  J2kOutput() = default;
  explicit J2kOutput(std::span<uint8_t> buffer) : buffer_(buffer), counting_(false) {}

  bool counting() const { return counting_; }
  int64_t size() const { return size_; }
  int32_t status() const { return status_; }

  // SUCCESS changes nothing.
  void fail(int32_t code) {
    if (status_ == SUCCESS) status_ = code;
  }

  void put(int64_t value, int bytes) {
    if (advance(bytes)) patch(size_ - bytes, value, bytes);
  }

  void put(std::span<const uint8_t> bytes) {
    if (advance(std::ssize(bytes))) std::copy(bytes.begin(), bytes.end(), buffer_.data() + size_ - bytes.size());
  }

  void putMarker(Marker marker) { put(marker, kMarkerBytes); }

  // Replaces a field that was put earlier.
  void patch(int64_t position, int64_t value, int bytes) {
    if (position + bytes > std::ssize(buffer_)) return;
    for (int i = bytes - 1; i >= 0; --i, value >>= 8) buffer_[position + i] = static_cast<uint8_t>(value);
  }

  // Writes the marker, the length field and whatever `fields` puts.
  template <class Fields>
  void putSegment(Marker marker, Fields fields) {
    putMarker(marker);
    const int64_t start = size_;
    put(0, kLengthBytes);
    fields();
    if (size_ - start > kMaxSegmentLength) fail(ERR_J2K_OPTIONS);
    patch(start, size_ - start, kLengthBytes);
  }

 private:
  bool advance(int64_t bytes) {
    size_ += bytes;
    if (counting_) return false;
    if (size_ > std::ssize(buffer_)) fail(ERR_FILE_WRITE);
    return size_ <= std::ssize(buffer_);
  }

  std::span<uint8_t> buffer_;
  bool counting_ = true;
  int64_t size_ = 0;
  int32_t status_ = SUCCESS;
};

}  // namespace vexo::j2k
