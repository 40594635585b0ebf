// Dates and times that stand for a range, as the keys of a query do.
#include <algorithm>

#include "dicom/dataset/data_set.h"
#include "dicom/values/date_time.h"
#include "dicom/values/number_text.h"

namespace vexo {
namespace {

constexpr size_t kOffsetDigits = 4;
constexpr std::string_view kLargestOffset = "1400";

template <class Value>
constexpr bool kHasFraction = !std::is_same_v<Value, DicomDateValue>;

// In a date and time, a minus with four digits that can be an offset from UTC is one, and not the start of a year.
template <class Value>
size_t findHyphen(std::string_view text) {
  const size_t first = text.find('-');
  if (!std::is_same_v<Value, DicomDateTimeValue> || first == 0 || first == std::string_view::npos) return first;
  const size_t second = text.find('-', first + 1);
  const std::string_view between = text.substr(0, second).substr(first + 1);
  const bool isOffset = between.size() == kOffsetDigits && between <= kLargestOffset && text.find('+') > first;
  return isOffset ? second : first;
}

template <class Value>
Value decodeHalf(std::string_view text) {
  Value value{};
  decodeText(text, value);
  if constexpr (kHasFraction<Value>) {
    value.fraction = Fraction{value.fraction, std::exchange(value.fractionZeros, 0)}.millionths();
  }
  return value;
}

template <class Value>
std::string encodeHalf(Value value) {
  if constexpr (kHasFraction<Value>) value.fractionZeros = Fraction::ofMillionths(value.fraction).zeros;
  return encodeText(value);
}

template <class Value>
DicomRange<Value> decodeRange(std::string_view text) {
  const size_t hyphen = findHyphen<Value>(text);
  if (hyphen == std::string_view::npos) return {DCM_RANGE_NONE, decodeHalf<Value>(text), kNotGiven<Value>};
  const std::string_view before = text.substr(0, hyphen);
  const std::string_view after = text.substr(hyphen + 1);
  if (before.empty()) return {DCM_RANGE_TO, decodeHalf<Value>(after), kNotGiven<Value>};
  if (after.empty()) return {DCM_RANGE_FROM, decodeHalf<Value>(before), kNotGiven<Value>};
  return {DCM_RANGE_BETWEEN, decodeHalf<Value>(before), decodeHalf<Value>(after)};
}

template <class Value>
std::string encodeRange(const DicomRange<Value>& range) {
  switch (range.kind) {
    case DCM_RANGE_NONE: return encodeHalf(range.first);
    case DCM_RANGE_FROM: return encodeHalf(range.first) + '-';
    case DCM_RANGE_TO: return '-' + encodeHalf(range.first);
    case DCM_RANGE_BETWEEN: return encodeHalf(range.first) + '-' + encodeHalf(range.second);
    default: return {};
  }
}

}  // namespace

template <class Value>
uint16_t CDicomDataSet::GetRangeValue(DicomElement* element, uint32_t index, DicomRange<Value>* out, uint16_t type) {
  if (!out || !CheckValueRequest(element, index, 1, type)) return DCM_BAD_PARAMETER;
  return guarded(DCM_NO_MEMORY, [&] {
    const auto text = readText(*element);
    if (!text) return DCM_READ_FAILED;
    auto values = splitValues(trimmed(*text, kWhiteSpace));
    std::erase(values, "");
    if (index < values.size()) *out = decodeRange<Value>(trimmed(values[index]));
    return DCM_SUCCESS;
  });
}

template <class Value>
BOOL CDicomDataSet::setRanges(DicomElement* element, const DicomRange<Value>* values, uint32_t count, uint16_t type) {
  if (!admits(element) || !IsValueTypeAllowed(element, type)) return FALSE;
  if (!values) return EncodeValue(element, values, count);
  return guarded(FALSE, [&] {
    const std::string text = joinValues(count, [&](size_t index) { return encodeRange(values[index]); });
    return SetBinaryValue(element, text.data(), static_cast<uint32_t>(text.size()));
  });
}

uint16_t CDicomDataSet::GetDateRange(DicomElement* element, uint32_t index, DicomDateRange* out) {
  return GetRangeValue(element, index, out, DCM_VALUE_DATE);
}

BOOL CDicomDataSet::SetDateRange(DicomElement* element, const DicomDateRange* values, uint32_t count) {
  return setRanges(element, values, count, DCM_VALUE_DATE);
}

uint16_t CDicomDataSet::GetTimeRange(DicomElement* element, uint32_t index, DicomTimeRange* out) {
  return GetRangeValue(element, index, out, DCM_VALUE_TIME);
}

BOOL CDicomDataSet::SetTimeRange(DicomElement* element, const DicomTimeRange* values, uint32_t count) {
  return setRanges(element, values, count, DCM_VALUE_TIME);
}

uint16_t CDicomDataSet::GetDateTimeRange(DicomElement* element, uint32_t index, DicomDateTimeRange* out) {
  return GetRangeValue(element, index, out, DCM_VALUE_DATETIME);
}

BOOL CDicomDataSet::SetDateTimeRange(DicomElement* element, const DicomDateTimeRange* values, uint32_t count) {
  return setRanges(element, values, count, DCM_VALUE_DATETIME);
}

}  // namespace vexo
