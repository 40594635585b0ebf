/*
 * Converts ages, dates and times between their text and structures of numbers. Decoding takes each
 * field off the front of one shared view, so the calls must follow the order of the text. Encoding
 * pads the numbers back to their fixed widths. A fraction keeps its leading zeros apart from its
 * number, as .05 and .5 would otherwise both be 5.
 */
#include "dicom/values/date_time.h"

#include <algorithm>
#include <cstring>

#include "dicom/values/number_text.h"

namespace vexo {
namespace {

constexpr size_t kMicrosecondDigits = 6;
constexpr size_t kMaxFractionDigits = 9;

size_t digitsOf(uint32_t number) {
  size_t digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

// An offset from UTC may follow any field of a date and time, so a sign ends the fields.
uint16_t takeField(std::string_view& text, size_t width, std::string_view separator) {
  std::string_view field = text.substr(0, width);
  // A field cut short empties the text, so this field and the later ones are 0. A sign leaves the
  // text as it is: in 2024+0100 the fields after the year take nothing, and the offset is still
  // there to read.
  if (field.size() < width) text = {};
  if (text.empty() || field.find_first_of("+-") == 0) return 0;
  text.remove_prefix(width);
  skipOneOf(text, separator);
  return static_cast<uint16_t>(takeSigned(field));
}

template <class Value>
void takeDate(std::string_view& text, Value& value) {
  value.year = takeField(text, 4, ".");
  value.month = takeField(text, 2, ".");
  value.day = takeField(text, 2, ".");
}

template <class Value>
void takeTime(std::string_view& text, Value& value) {
  value.hour = takeField(text, 2, ":");
  value.minute = takeField(text, 2, ":");
  value.second = takeField(text, 2, ".");
  const Fraction fraction = Fraction::take(text);
  value.fraction = fraction.number;
  value.fractionZeros = fraction.zeros;
}

template <class Value>
std::string dateText(const Value& value) {
  return zeroPadded(value.year, 4) + zeroPadded(value.month, 2) + zeroPadded(value.day, 2);
}

template <class Value>
std::string timeText(const Value& value) {
  return zeroPadded(value.hour, 2) + zeroPadded(value.minute, 2) + zeroPadded(value.second, 2) + '.' +
         Fraction{value.fraction, value.fractionZeros}.text();
}

}  // namespace

Fraction Fraction::take(std::string_view& text) {
  const size_t length = std::min(text.find_first_not_of("0123456789"), text.size());
  const size_t kept = std::min(length, kMaxFractionDigits);
  std::string_view digits = text.substr(0, kept);
  // Digits beyond the ninth are dropped but still consumed, so that an offset after them is found.
  text.remove_prefix(length);
  const uint32_t number = takeUnsigned(digits);
  // The digits 000120 give the number 120 with 3 zeros. The case of 0 also covers a text without
  // digits, where 0 - 1 would wrap around.
  return {number, static_cast<uint8_t>(number == 0 ? 0 : kept - digitsOf(number))};
}

Fraction Fraction::ofMillionths(uint32_t millionths) {
  // 1200 has 4 digits and gets 2 zeros, for .001200. The limit keeps the subtraction below from
  // wrapping when there are more than 6 digits.
  const size_t digits = std::min(digitsOf(millionths), kMicrosecondDigits);
  return {millionths, static_cast<uint8_t>(millionths == 0 ? 0 : kMicrosecondDigits - digits)};
}

uint32_t Fraction::millionths() const {
  size_t digits = zeros + digitsOf(number);
  uint32_t scaled = digits > kMicrosecondDigits ? 0 : number;
  // The fraction .0012 has 4 digits, so 12 is multiplied by 10 twice to give 1200.
  for (; digits < kMicrosecondDigits; ++digits) scaled *= 10;
  return scaled;
}

std::string Fraction::text() const { return zeroPadded(number, zeros + digitsOf(number)); }

void decodeText(std::string_view text, DicomAgeValue& age) {
  age.number = static_cast<uint16_t>(takeSigned(text));
  age.unit = text.empty() ? 0 : text.front();
}

void decodeText(std::string_view text, DicomDateValue& date) { takeDate(text, date); }

void decodeText(std::string_view text, DicomTimeValue& time) { takeTime(text, time); }

void decodeText(std::string_view text, DicomDateTimeValue& moment) {
  takeDate(text, moment);
  takeTime(text, moment);
  moment.offset = text.find_first_of("+-") == 0 ? takeSigned(text) : 0;
}

std::string encodeText(const DicomAgeValue& age) {
  // An age of 45 with the unit Y becomes 045Y; a unit of 0 adds no character.
  return zeroPadded(age.number, 3) + std::string(age.unit != 0 ? 1 : 0, static_cast<char>(age.unit));
}

std::string encodeText(const DicomDateValue& date) { return dateText(date); }

std::string encodeText(const DicomTimeValue& time) { return timeText(time); }

std::string encodeText(const DicomDateTimeValue& moment) {
  // Widened first, as the absolute value of the lowest 32-bit integer does not fit in a signed
  // 32-bit one.
  const auto magnitude = static_cast<uint32_t>(std::abs(int64_t{moment.offset}));
  return dateText(moment) + timeText(moment) + (moment.offset < 0 ? '-' : '+') + zeroPadded(magnitude, 4);
}

BOOL WINAPI dcmTextHasHyphen(const char* text) { return text && std::strchr(text, '-') != nullptr; }

}  // namespace vexo
