// What the layer knows about each format number.
#pragma once

#include <cstdint>

#include "fileformat/filters/filter_table.h"
#include "fileformat/formats.h"
#include "kernel/descriptor/descriptor.h"

namespace vexo {
namespace fileformat {

// The depths that a format can be written with. "Indexed" is 1, 4 or 8 bits, and "packed" has 2 as well.
enum class SaveDepth : uint8_t {
  own,
  one,
  eight,
  sixteen,
  twentyFour,
  upTo8,
  atLeast24,
  ownOr24,
  fourOr8,
  indexed,
  indexedOr24,
  indexedOr24Or32,
  indexedOr16To32,
  packed,
  packedOr16To32,
  oneOr8Or24,
  eightOr24,
  eightOr24Or32,
  eightTo32,
  grayOr24,
  gray8Or16,
};

// The preview picture that a save can embed.
enum class StampKind : uint8_t {
  none,
  inMarker,  // 8 or 24 bits, and small enough for one JPEG marker
  indexed,   // 8 bits
  color,     // 24 bits
  fixedSize,
};

inline constexpr uint32_t kReadsTags = 1 << 0;
inline constexpr uint32_t kWritesTags = 1 << 1;
inline constexpr uint32_t kReadsComments = 1 << 2;
inline constexpr uint32_t kWritesComments = 1 << 3;
inline constexpr uint32_t kReadsStamp = 1 << 4;
inline constexpr uint32_t kWritesStamp = 1 << 5;  // into a file that exists
inline constexpr uint32_t kStoresPerspective = 1 << 6;
inline constexpr uint32_t kAlwaysGray = 1 << 7;
inline constexpr uint32_t kGrayAt8 = 1 << 8;
inline constexpr uint32_t kGrayAt16 = 1 << 9;
inline constexpr uint32_t kSignedSamples = 1 << 10;
inline constexpr uint32_t kDeliversWideRgb = 1 << 11;
inline constexpr uint32_t kFaxPage = 1 << 12;
inline constexpr uint32_t kDocument = 1 << 13;
inline constexpr uint32_t kNoImageFilter = 1 << 14;  // only the document functions know the number

struct Format {
  int32_t number;
  FormatCode code;
  SaveDepth depth = SaveDepth::own;
  uint32_t traits = 0;
  StampKind stamp = StampKind::none;
};

// Null for a number that names no format.
const Format* findFormat(int32_t number);

// Whether the format has any of the traits.
inline bool formatHas(uint32_t traits, int32_t number) {
  const Format* format = findFormat(number);
  return format && (format->traits & traits);
}

// The format's filter, or null when the format lacks the trait.
FilterRecord* filterWith(uint32_t trait, int32_t number);

}  // namespace fileformat

// It only looks the number up. FMT_16 gives DETECT_POSTSCRIPT, and a number without a filter DETECT_NONE.
FilterChoice fmtRecordForFormat(int32_t format);

// The depth that the bitmap is written with when the caller names none.
int32_t WINAPI fmtGetSaveBits(const BitmapDesc* bitmap, int32_t format);

}  // namespace vexo
