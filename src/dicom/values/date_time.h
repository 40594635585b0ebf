// Ages, dates and times in the form that files hold.
#pragma once

#include <string>
#include <string_view>

#include "dicom/dataset/value_types.h"
#include "platform/windows_types.h"

namespace vexo {

struct Fraction {
  uint32_t number;
  uint8_t zeros;  // before the number's first digit

  static Fraction take(std::string_view& text);
  static Fraction ofMillionths(uint32_t millionths);
  uint32_t millionths() const;  // 0 for more than six digits
  std::string text() const;
};

// Fields that a text does not reach are 0. The separators of ACR-NEMA are accepted.
void decodeText(std::string_view text, DicomAgeValue& age);
void decodeText(std::string_view text, DicomDateValue& date);
void decodeText(std::string_view text, DicomTimeValue& time);
void decodeText(std::string_view text, DicomDateTimeValue& moment);

std::string encodeText(const DicomAgeValue& age);
std::string encodeText(const DicomDateValue& date);
std::string encodeText(const DicomTimeValue& time);
std::string encodeText(const DicomDateTimeValue& moment);

template <class Value>
inline constexpr Value kNotGiven = {DCM_NOT_GIVEN, DCM_NOT_GIVEN, DCM_NOT_GIVEN};
template <>
inline constexpr DicomTimeValue kNotGiven<DicomTimeValue> = {DCM_NOT_GIVEN, DCM_NOT_GIVEN, DCM_NOT_GIVEN,
                                                             DCM_NOT_GIVEN};
template <>
inline constexpr DicomDateTimeValue kNotGiven<DicomDateTimeValue> = {DCM_NOT_GIVEN, DCM_NOT_GIVEN, DCM_NOT_GIVEN,
                                                                     DCM_NOT_GIVEN, DCM_NOT_GIVEN, DCM_NOT_GIVEN,
                                                                     DCM_NOT_GIVEN, DCM_NOT_GIVEN};

// In a date or a time, a hyphen makes a range.
BOOL WINAPI dcmTextHasHyphen(const char* text);

}  // namespace vexo
