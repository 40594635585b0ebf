// The forms that values take in memory.
#pragma once

#include <cstdint>
#include <optional>

#include "dicom/tables/vr.h"

namespace vexo {

inline constexpr uint16_t DCM_VALUE_BYTE = 0;
inline constexpr uint16_t DCM_VALUE_WORD = 1;
inline constexpr uint16_t DCM_VALUE_LONG = 2;
inline constexpr uint16_t DCM_VALUE_FLOAT = 3;
inline constexpr uint16_t DCM_VALUE_DOUBLE = 4;
inline constexpr uint16_t DCM_VALUE_STRING = 5;
inline constexpr uint16_t DCM_VALUE_AGE = 6;
inline constexpr uint16_t DCM_VALUE_DATE = 7;
inline constexpr uint16_t DCM_VALUE_TIME = 8;
inline constexpr uint16_t DCM_VALUE_DATETIME = 9;

// The one type through which the typed getters and setters reach a VR.
constexpr std::optional<uint16_t> valueTypeOf(uint16_t vr) {
  if (vr == VR_OB || vr == VR_SQ || vr == VR_UN) return DCM_VALUE_BYTE;
  if (vr == VR_OW || vr == VR_SS || vr == VR_US) return DCM_VALUE_WORD;
  if (vr == VR_AT || vr == VR_IS || vr == VR_SL || vr == VR_UL) return DCM_VALUE_LONG;
  if (vr == VR_FL || vr == VR_OF) return DCM_VALUE_FLOAT;
  if (vr == VR_DS || vr == VR_FD) return DCM_VALUE_DOUBLE;
  if (vr == VR_AS) return DCM_VALUE_AGE;
  if (vr == VR_DA) return DCM_VALUE_DATE;
  if (vr == VR_TM) return DCM_VALUE_TIME;
  if (vr == VR_DT) return DCM_VALUE_DATETIME;
  const bool isString = vr == VR_AE || vr == VR_CS || vr == VR_LO || vr == VR_LT || vr == VR_PN || vr == VR_SH ||
                        vr == VR_ST || vr == VR_UI || vr == VR_UT;
  return isString ? std::optional(DCM_VALUE_STRING) : std::nullopt;
}

// What dcmReadAttributeValue delivers
inline constexpr uint32_t DCM_READ_LONG = 0;
inline constexpr uint32_t DCM_READ_DOUBLE = 1;
inline constexpr uint32_t DCM_READ_STRING = 2;

// In every field of a date or time that stands for a range, and of the half that a range does not give.
inline constexpr uint16_t DCM_NOT_GIVEN = 0xFFFF;

struct DicomAgeValue {
  uint16_t number;
  uint8_t unit;  // 'D', 'W', 'M' or 'Y'

  bool operator==(const DicomAgeValue&) const = default;
};

struct DicomDateValue {
  uint16_t year, month, day;

  bool operator==(const DicomDateValue&) const = default;
};

// The fraction is the digits after the point as a plain number, with the zeros before them counted apart: ".050" is 50
// after one zero. In a range it is in millionths of a second, and the count is not used.
struct DicomTimeValue {
  uint16_t hour, minute, second;
  uint32_t fraction;
  uint8_t fractionZeros;

  bool operator==(const DicomTimeValue&) const = default;
};

struct DicomDateTimeValue {
  uint16_t year, month, day, hour, minute, second;
  uint32_t fraction;
  int32_t offset;  // from UTC, as written: -500 is five hours west
  uint8_t fractionZeros;

  bool operator==(const DicomDateTimeValue&) const = default;
};

inline constexpr uint32_t DCM_RANGE_NONE = 0;
inline constexpr uint32_t DCM_RANGE_FROM = 1;
inline constexpr uint32_t DCM_RANGE_TO = 2;
inline constexpr uint32_t DCM_RANGE_BETWEEN = 3;

// Only DCM_RANGE_BETWEEN has a second half.
template <class Value>
struct DicomRange {
  uint32_t kind;
  Value first, second;

  bool operator==(const DicomRange&) const = default;
};

using DicomDateRange = DicomRange<DicomDateValue>;
using DicomTimeRange = DicomRange<DicomTimeValue>;
using DicomDateTimeRange = DicomRange<DicomDateTimeValue>;

}  // namespace vexo
