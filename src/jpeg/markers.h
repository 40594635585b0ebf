// What the writer and the reader of marker segments share: the codes of T.81 Table B.1, and a scan's header.
#pragma once

#include <cstdint>
#include <span>

#include "jpeg/tables.h"

namespace vexo::jpeg {

inline constexpr uint8_t kMarkerPrefix = 0xFF;
inline constexpr uint8_t kSof0 = 0xC0;  // baseline
inline constexpr uint8_t kSof1 = 0xC1;  // extended sequential
inline constexpr uint8_t kSof2 = 0xC2;  // progressive
inline constexpr uint8_t kSof3 = 0xC3;  // lossless
inline constexpr uint8_t kDht = 0xC4;
inline constexpr uint8_t kRst0 = 0xD0;
inline constexpr uint8_t kSoi = 0xD8;
inline constexpr uint8_t kEoi = 0xD9;
inline constexpr uint8_t kSos = 0xDA;
inline constexpr uint8_t kDqt = 0xDB;
inline constexpr uint8_t kDnl = 0xDC;
inline constexpr uint8_t kDri = 0xDD;
inline constexpr uint8_t kApp0 = 0xE0;
inline constexpr uint8_t kApp1 = 0xE1;
inline constexpr uint8_t kApp14 = 0xEE;
inline constexpr uint8_t kJpg0 = 0xF0;
inline constexpr uint8_t kCom = 0xFE;

inline constexpr uint32_t kRestartNumbers = 8;
inline constexpr uint32_t kLargestSide = 65535;
inline constexpr uint32_t kLongestSegmentBody = 65533;

constexpr bool isRestart(int32_t code) { return code >= kRst0 && code < kSoi; }
constexpr bool isApp(int32_t code) { return code >= kApp0 && code < kJpg0; }

// Offsets from the identifier of an "AVI1" segment.
inline constexpr uint32_t kAvi1Polarity = 4;
inline constexpr uint32_t kAvi1FieldSize = 6;
inline constexpr uint32_t kAvi1UnpaddedSize = 10;
inline constexpr uint32_t kAvi1Length = 14;

struct Scan {
  PerComponent<uint8_t> indices{};  // into the frame's components
  uint8_t count = 0;
  uint8_t ss = 0;  // the predictor in a lossless scan
  uint8_t se = kBlockSize - 1;
  uint8_t ah = 0;
  uint8_t al = 0;  // the point transform in a lossless scan

  std::span<const uint8_t> components() const { return {indices.data(), count}; }
};

}  // namespace vexo::jpeg
