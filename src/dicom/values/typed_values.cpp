// Between the bytes of a value and the numbers, strings and records that callers handle.
#include <bit>
#include <cstring>

#include "dicom/dataset/data_set.h"
#include "dicom/tables/vr_table.h"
#include "dicom/values/date_time.h"
#include "dicom/values/number_text.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

using Block = DicomArray<uint8_t>;

// A file holds the group first, which makes it the low half of a little-endian word.
void swapTagHalves(uint8_t* tags, size_t count) {
  for (uint8_t* tag = tags; count > 0; --count, tag += sizeof(uint32_t)) {
    storeLittle<uint32_t>(tag, std::rotl(loadLittle<uint32_t>(tag), 16));
  }
}

// Turns the terminated text into its trimmed values, each with a terminator, and gives their number.
uint32_t separateValues(Block& block) {
  char* out = reinterpret_cast<char*>(block.data());
  const auto values = splitValues({out, block.size() - 1});
  for (const std::string_view stored : values) {
    const std::string_view value = trimmed(stored.substr(0, stored.find('\0')));
    std::memmove(out, value.data(), value.size());
    out += value.size();
    *out++ = '\0';
  }
  return static_cast<uint32_t>(values.size());
}

template <class Value>
Value decodeOne(const char* terminated) {
  std::string_view text = terminated;
  Value value{};
  if constexpr (std::is_same_v<Value, double>) {
    value = takeDouble(text);
  } else if constexpr (std::is_same_v<Value, int32_t>) {
    value = takeSigned(text);
  } else {
    decodeText(text, value);
  }
  if constexpr (std::is_same_v<Value, DicomDateValue> || std::is_same_v<Value, DicomTimeValue>) {
    if (dcmTextHasHyphen(terminated)) value = kNotGiven<Value>;
  }
  return value;
}

// One record more than there are values, because a getter may point just past the last.
template <class Value>
bool decodeEach(Block& block, uint32_t count) {
  Block records;
  if (!records.resize((uint64_t{count} + 1) * sizeof(Value))) return false;
  const char* text = reinterpret_cast<const char*>(block.data());
  for (uint32_t index = 0; index < count; ++index, text += std::strlen(text) + 1) {
    new (records.data() + index * sizeof(Value)) Value(decodeOne<Value>(text));
  }
  block = std::move(records);
  return true;
}

bool decodeStrings(Block& block, uint32_t count, uint16_t vr) {
  switch (vr) {
    case VR_DS: return decodeEach<double>(block, count);
    case VR_IS: return decodeEach<int32_t>(block, count);
    case VR_AS: return decodeEach<DicomAgeValue>(block, count);
    case VR_DA: return decodeEach<DicomDateValue>(block, count);
    case VR_TM: return decodeEach<DicomTimeValue>(block, count);
    case VR_DT: return decodeEach<DicomDateTimeValue>(block, count);
    default: return true;
  }
}

template <class Value>
std::string encodeEach(const void* values, uint32_t count) {
  return joinValues(count, [&](size_t index) { return encodeText(static_cast<const Value*>(values)[index]); });
}

std::optional<std::string> encodeDecimals(const double* values, uint32_t count) {
  bool allFinite = true;
  std::string text = joinValues(count, [&](size_t index) {
    const auto one = decimalString(values[index]);
    allFinite = allFinite && one;
    return one.value_or("");
  });
  return allFinite ? std::optional(std::move(text)) : std::nullopt;
}

std::string encodeStrings(const char* next, uint32_t count, bool trims) {
  return joinValues(count, [&](size_t index) {
    const std::string_view value = next;
    next += value.size() + 1;
    if (!trims) return value;
    return index == 0 ? trimmed(value) : value.substr(0, value.find_last_not_of(' ') + 1);
  });
}

std::optional<std::string> encodeAsText(uint16_t vr, const void* values, uint32_t count) {
  const auto integerText = [&](size_t index) { return std::to_string(static_cast<const int32_t*>(values)[index]); };
  switch (vr) {
    case VR_DS: return encodeDecimals(static_cast<const double*>(values), count);
    case VR_IS: return joinValues(count, integerText);
    case VR_AS: return encodeEach<DicomAgeValue>(values, count);
    case VR_DA: return encodeEach<DicomDateValue>(values, count);
    case VR_TM: return encodeEach<DicomTimeValue>(values, count);
    case VR_DT: return encodeEach<DicomDateTimeValue>(values, count);
    default: return encodeStrings(static_cast<const char*>(values), count, vrFlags(vr) & DCM_VR_MULTI_TEXT);
  }
}

}  // namespace

BOOL CDicomDataSet::IsValueTypeAllowed(const DicomElement* element, uint16_t type) {
  return element && (type > DCM_VALUE_DATETIME || valueTypeOf(element->vr) == type);
}

BOOL CDicomDataSet::DecodeValue(DicomElement* element) {
  if (!element || element->hasUndefinedLength()) return FALSE;
  if (element->valueCount != DCM_NOT_COUNTED) return TRUE;
  if (element->length == 0) {
    element->valueCount = 0;
    return TRUE;
  }
  Block block;
  if (!block.resize(uint64_t{element->length} + 1) || !ReadValue(element, block.data(), 0, element->length)) {
    return FALSE;
  }
  const uint16_t flags = vrFlags(element->vr);
  uint32_t count = 1;
  if (flags & DCM_VR_BINARY) {
    count = element->length / GetVrUnitSize(element->vr);
    if (element->vr == VR_AT) swapTagHalves(block.data(), element->length / sizeof(uint32_t));
  } else if (!(flags & DCM_VR_SINGLE_TEXT)) {
    count = guarded(uint32_t{0}, [&] { return separateValues(block); });
    if (count == 0 || !decodeStrings(block, count, element->vr)) return FALSE;
  } else if (element->value.padded) {
    // The one text is given back as it was stored, without the pad byte that made its length even.
    block[element->unpaddedLength()] = '\0';
  }
  element->valueCount = count;
  element->valueCache = std::move(block);
  return TRUE;
}

uint32_t CDicomDataSet::GetValueCount(DicomElement* element) { return DecodeValue(element) ? element->valueCount : 0; }

void CDicomDataSet::FreeValue(DicomElement* element) {
  if (!element || !admits(element)) return;
  element->valueCache = {};
  element->valueCount = DCM_NOT_COUNTED;
}

bool CDicomDataSet::CheckValueRequest(DicomElement* element, uint32_t first, uint32_t count, uint16_t type) {
  if (!admits(element) || !IsValueTypeAllowed(element, type) || !DecodeValue(element)) return false;
  return first <= element->valueCount && (count == DCM_ALL || count <= element->valueCount - first);
}

template <class Value>
Value* CDicomDataSet::cachedValues(DicomElement* element, uint32_t first, uint32_t count, uint16_t type) {
  if (!CheckValueRequest(element, first, count, type) || element->valueCache.empty()) return nullptr;
  return reinterpret_cast<Value*>(element->valueCache.data()) + first;
}

template <class Value>
Value* CDicomDataSet::unlessRange(DicomElement* element, Value* value) {
  if (!value || *value != kNotGiven<Value>) return value;
  if (badElementCallback_) badElementCallback_(element, DCM_FOREIGN_ELEMENT, badElementUser_);
  return nullptr;
}

uint8_t* CDicomDataSet::GetByteValue(DicomElement* element, uint32_t first, uint32_t count) {
  return cachedValues<uint8_t>(element, first, count, DCM_VALUE_BYTE);
}

uint16_t* CDicomDataSet::GetShortValue(DicomElement* element, uint32_t first, uint32_t count) {
  return cachedValues<uint16_t>(element, first, count, DCM_VALUE_WORD);
}

uint32_t* CDicomDataSet::GetLongValue(DicomElement* element, uint32_t first, uint32_t count) {
  return cachedValues<uint32_t>(element, first, count, DCM_VALUE_LONG);
}

float* CDicomDataSet::GetFloatValue(DicomElement* element, uint32_t first, uint32_t count) {
  return cachedValues<float>(element, first, count, DCM_VALUE_FLOAT);
}

double* CDicomDataSet::GetDoubleValue(DicomElement* element, uint32_t first, uint32_t count) {
  return cachedValues<double>(element, first, count, DCM_VALUE_DOUBLE);
}

char* CDicomDataSet::GetStringValue(DicomElement* element, uint32_t first, uint32_t count) {
  if (!CheckValueRequest(element, first, count, DCM_VALUE_STRING) || first == element->valueCount) return nullptr;
  char* text = reinterpret_cast<char*>(element->valueCache.data());
  for (; first > 0; --first) text += std::strlen(text) + 1;
  return text;
}

DicomAgeValue* CDicomDataSet::GetAgeValue(DicomElement* element, uint32_t first, uint32_t count) {
  return cachedValues<DicomAgeValue>(element, first, count, DCM_VALUE_AGE);
}

DicomDateValue* CDicomDataSet::GetDateValue(DicomElement* element, uint32_t first, uint32_t count) {
  return unlessRange(element, cachedValues<DicomDateValue>(element, first, count, DCM_VALUE_DATE));
}

DicomTimeValue* CDicomDataSet::GetTimeValue(DicomElement* element, uint32_t first, uint32_t count) {
  return unlessRange(element, cachedValues<DicomTimeValue>(element, first, count, DCM_VALUE_TIME));
}

DicomDateTimeValue* CDicomDataSet::GetDateTimeValue(DicomElement* element, uint32_t first, uint32_t count) {
  return cachedValues<DicomDateTimeValue>(element, first, count, DCM_VALUE_DATETIME);
}

bool CDicomDataSet::EncodeValue(DicomElement* element, const void* values, uint32_t count) {
  if (!element || element->hasUndefinedLength()) return false;
  const auto store = [&](const void* bytes, uint64_t length) {
    return length <= DCM_MAX_VALUE_LENGTH &&
           valueStore_.replace(*element, 0, DCM_ALL, bytes, static_cast<uint32_t>(length));
  };
  if (count == 0) return store(nullptr, 0) && values;
  if (!values) return false;

  if (element->vr == VR_AT) {
    Block tags;
    if (!tags.resize(uint64_t{count} * sizeof(uint32_t))) return false;
    std::memcpy(tags.data(), values, tags.size());
    swapTagHalves(tags.data(), count);
    return store(tags.data(), tags.size());
  }
  if (vrFlags(element->vr) & DCM_VR_BINARY) return store(values, uint64_t{count} * GetVrUnitSize(element->vr));
  return guarded(false, [&] {
    const auto text = encodeAsText(element->vr, values, count);
    return text && store(text->data(), text->size());
  });
}

BOOL CDicomDataSet::setTypedValues(DicomElement* element, const void* values, uint32_t count, uint16_t type) {
  return admits(element) && IsValueTypeAllowed(element, type) && EncodeValue(element, values, count);
}

BOOL CDicomDataSet::SetByteValue(DicomElement* element, const void* values, uint32_t count) {
  return setTypedValues(element, values, count, DCM_VALUE_BYTE);
}

BOOL CDicomDataSet::SetShortValue(DicomElement* element, const void* values, uint32_t count) {
  return setTypedValues(element, values, count, DCM_VALUE_WORD);
}

BOOL CDicomDataSet::SetLongValue(DicomElement* element, const void* values, uint32_t count) {
  return setTypedValues(element, values, count, DCM_VALUE_LONG);
}

BOOL CDicomDataSet::SetFloatValue(DicomElement* element, const float* values, uint32_t count) {
  return setTypedValues(element, values, count, DCM_VALUE_FLOAT);
}

BOOL CDicomDataSet::SetDoubleValue(DicomElement* element, const double* values, uint32_t count) {
  return setTypedValues(element, values, count, DCM_VALUE_DOUBLE);
}

BOOL CDicomDataSet::SetStringValue(DicomElement* element, const char* values, uint32_t count) {
  return setTypedValues(element, values, count, DCM_VALUE_STRING);
}

BOOL CDicomDataSet::SetAgeValue(DicomElement* element, const DicomAgeValue* values, uint32_t count) {
  return setTypedValues(element, values, count, DCM_VALUE_AGE);
}

BOOL CDicomDataSet::SetDateValue(DicomElement* element, const DicomDateValue* values, uint32_t count) {
  return setTypedValues(element, values, count, DCM_VALUE_DATE);
}

BOOL CDicomDataSet::SetTimeValue(DicomElement* element, const DicomTimeValue* values, uint32_t count) {
  return setTypedValues(element, values, count, DCM_VALUE_TIME);
}

BOOL CDicomDataSet::SetDateTimeValue(DicomElement* element, const DicomDateTimeValue* values, uint32_t count) {
  return setTypedValues(element, values, count, DCM_VALUE_DATETIME);
}

}  // namespace vexo
