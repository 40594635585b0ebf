// The forms that values take in memory.
#pragma once

#include <cstdint>

namespace vexo {

inline constexpr uint16_t DCM_VALUE_BYTE = 0;      // OB, SQ, UN
inline constexpr uint16_t DCM_VALUE_WORD = 1;      // OW, SS, US
inline constexpr uint16_t DCM_VALUE_LONG = 2;      // AT, IS, SL, UL
inline constexpr uint16_t DCM_VALUE_FLOAT = 3;     // FL, OF
inline constexpr uint16_t DCM_VALUE_DOUBLE = 4;    // DS, FD
inline constexpr uint16_t DCM_VALUE_STRING = 5;    // AE, CS, LO, LT, PN, SH, ST, UI, UT
inline constexpr uint16_t DCM_VALUE_AGE = 6;       // AS
inline constexpr uint16_t DCM_VALUE_DATE = 7;      // DA
inline constexpr uint16_t DCM_VALUE_TIME = 8;      // TM
inline constexpr uint16_t DCM_VALUE_DATETIME = 9;  // DT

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
