// Values as texts for people, and back. These are not the forms that a file holds.
#include <cstring>

#include "dicom/dataset/data_set.h"
#include "dicom/tables/vr_table.h"
#include "dicom/values/date_time.h"
#include "dicom/values/number_text.h"

namespace vexo {
namespace {

constexpr int kHex = 16;

struct AgeUnit {
  uint8_t letter;
  std::string_view word;
};
constexpr AgeUnit kAgeUnits[] = {{'D', "days"}, {'W', "weeks"}, {'M', "months"}, {'Y', "years"}};

// Each form shows one value and parses one.

struct ByteForm {
  using Value = uint8_t;
  static std::string show(Value value) { return zeroPadded(value, 2, kHex); }
  static Value parse(std::string_view text) { return static_cast<Value>(takeUnsigned(text, kHex)); }
};

template <class Integer>
struct IntegerForm {
  using Value = Integer;
  static std::string show(Value value) { return std::to_string(value); }
  static Value parse(std::string_view text) {
    return std::is_same_v<Value, uint32_t> ? static_cast<Value>(takeUnsigned(text))
                                           : static_cast<Value>(takeSigned(text));
  }
};

template <class Real>
struct RealForm {
  using Value = Real;
  static std::string show(Value value) { return fixedText(value); }
  static Value parse(std::string_view text) { return static_cast<Value>(takeDouble(text)); }
};

// Any one character separates two fields.
uint16_t takeField(std::string_view& text, int base = 10) {
  const auto field = static_cast<uint16_t>(takeUnsigned(text, base));
  if (!text.empty()) text.remove_prefix(1);
  return field;
}

struct TagForm {
  using Value = uint32_t;
  static std::string show(Value tag) {
    return zeroPadded(groupOf(tag), 4, kHex) + ':' + zeroPadded(elementOf(tag), 4, kHex);
  }
  static Value parse(std::string_view text) {
    const uint16_t group = takeField(text, kHex);
    return makeTag(group, takeField(text, kHex));
  }
};

struct AgeForm {
  using Value = DicomAgeValue;
  static std::string show(const Value& age) {
    std::string text = std::to_string(age.number) + ' ';
    for (const AgeUnit& unit : kAgeUnits) text += unit.letter == age.unit ? unit.word : "";
    return text;
  }
  // A word is known without its first letter, which may so be a capital.
  static Value parse(std::string_view text) {
    const auto number = static_cast<uint16_t>(takeSigned(text));
    for (const AgeUnit& unit : kAgeUnits) {
      if (text.find(unit.word.substr(1)) != std::string_view::npos) return {number, unit.letter};
    }
    return {number, 'Y'};
  }
};

struct DateForm {
  using Value = DicomDateValue;
  template <class Record>
  static std::string show(const Record& date) {
    return zeroPadded(date.month, 2) + '/' + zeroPadded(date.day, 2) + '/' + std::to_string(date.year);
  }
  template <class Record>
  static Record take(std::string_view& text, Record date) {
    date.month = takeField(text);
    date.day = takeField(text);
    date.year = takeField(text);
    return date;
  }
  static Value parse(std::string_view text) { return take(text, Value{}); }
};

struct TimeForm {
  using Value = DicomTimeValue;
  template <class Record>
  static std::string show(const Record& time) {
    return zeroPadded(time.hour, 2) + ':' + zeroPadded(time.minute, 2) + ':' + zeroPadded(time.second, 2) + '.' +
           Fraction{time.fraction, time.fractionZeros}.text();
  }
  template <class Record>
  static Record take(std::string_view& text, Record time) {
    time.hour = takeField(text);
    time.minute = takeField(text);
    time.second = takeField(text);
    text = trimmed(text, kWhiteSpace);
    const Fraction fraction = Fraction::take(text);
    time.fraction = fraction.number;
    time.fractionZeros = fraction.zeros;
    return time;
  }
  static Value parse(std::string_view text) { return take(text, Value{}); }
};

struct DateTimeForm {
  using Value = DicomDateTimeValue;
  static std::string show(const Value& moment) {
    return DateForm::show(moment) + "  " + TimeForm::show(moment) + (moment.offset < 0 ? "" : "+") +
           std::to_string(moment.offset);
  }
  static Value parse(std::string_view text) {
    Value moment = TimeForm::take(text, DateForm::take(text, Value{}));
    moment.offset = takeSigned(text);
    return moment;
  }
};

// Calls the action with the form of a VR that has a value type other than strings.
template <class Action>
auto withFormOf(uint16_t vr, Action action) {
  switch (vr) {
    case VR_AS: return action(AgeForm{});
    case VR_AT: return action(TagForm{});
    case VR_DA: return action(DateForm{});
    case VR_TM: return action(TimeForm{});
    case VR_DT: return action(DateTimeForm{});
    case VR_DS:
    case VR_FD: return action(RealForm<double>{});
    case VR_FL:
    case VR_OF: return action(RealForm<float>{});
    case VR_IS:
    case VR_SL: return action(IntegerForm<int32_t>{});
    case VR_UL: return action(IntegerForm<uint32_t>{});
    case VR_SS: return action(IntegerForm<int16_t>{});
    case VR_US:
    case VR_OW: return action(IntegerForm<uint16_t>{});
    default: return action(ByteForm{});
  }
}

std::string showDecoded(const DicomElement& element) {
  if (valueTypeOf(element.vr) == DCM_VALUE_STRING) {
    const char* next = reinterpret_cast<const char*>(element.valueCache.data());
    return joinValues(element.valueCount, [&](size_t) {
      const std::string_view value = next;
      next += value.size() + 1;
      return value;
    });
  }
  return withFormOf(element.vr, [&]<class Form>(Form) {
    const auto* values = reinterpret_cast<const typename Form::Value*>(element.valueCache.data());
    return joinValues(element.valueCount, [&](size_t index) { return Form::show(values[index]); });
  });
}

bool holdsRange(CDicomDataSet& dataSet, DicomElement* element) {
  for (uint32_t index = 0; index < element->valueCount; ++index) {
    if (element->vr == VR_DA && !dataSet.GetDateValue(element, index, 1)) return true;
    if (element->vr == VR_TM && !dataSet.GetTimeValue(element, index, 1)) return true;
  }
  return false;
}

}  // namespace

uint32_t CDicomDataSet::ConvertValueToText(DicomElement* element, char* buffer) {
  if (!element || !admits(element) || !valueTypeOf(element->vr)) return 0;
  const ScopeExit dropCache([&] { FreeValue(element); });
  if (GetValueCount(element) == 0 || holdsRange(*this, element)) return 0;
  return guarded(uint32_t{0}, [&] {
    const std::string text = showDecoded(*element);
    if (text.size() >= UINT32_MAX) return uint32_t{0};
    if (buffer) std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<uint32_t>(text.size() + 1);
  });
}

BOOL CDicomDataSet::ConvertTextToValue(DicomElement* element, const char* text, uint32_t count) {
  if (!element || !admits(element) || element->hasUndefinedLength()) return FALSE;
  if (count == 0) return DeleteValueRange(element, 0, DCM_ALL);
  if (!text || !valueTypeOf(element->vr)) return FALSE;
  if (vrFlags(element->vr) & DCM_VR_SINGLE_TEXT) return EncodeValue(element, text, 1);

  return guarded(false, [&] {
    const auto pieces = splitValues(text);
    if (count > pieces.size()) return false;
    if (valueTypeOf(element->vr) == DCM_VALUE_STRING) {
      std::string strings = text;
      std::replace(strings.begin(), strings.end(), '\\', '\0');
      return EncodeValue(element, strings.c_str(), count);
    }
    return withFormOf(element->vr, [&]<class Form>(Form) {
      std::vector<typename Form::Value> values(count);
      std::transform(pieces.data(), pieces.data() + count, values.begin(), Form::parse);
      return EncodeValue(element, values.data(), count);
    });
  });
}

}  // namespace vexo
