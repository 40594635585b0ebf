// Attributes by tag, converted between their VR and a numeric type. A double holds every such number exactly, so all
// conversions pass through one.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dicom/dataset/data_set.h"
#include "dicom/tables/vr_table.h"
#include "dicom/values/number_text.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

// Indexed by the numeric DCM_VALUE_ types.
constexpr size_t kTypeSizes[] = {sizeof(uint8_t), sizeof(uint16_t), sizeof(uint32_t), sizeof(float), sizeof(double)};

bool isNumeric(int type) { return type >= DCM_VALUE_BYTE && type <= DCM_VALUE_DOUBLE; }
bool isSigned(uint16_t vr) { return vr == VR_SS || vr == VR_SL || vr == VR_IS; }

// Texts and unknown VRs are handled as their bytes.
uint16_t numericTypeOf(uint16_t vr) {
  const uint16_t type = valueTypeOf(vr).value_or(DCM_VALUE_BYTE);
  return isNumeric(type) ? type : DCM_VALUE_BYTE;
}

double loadNumber(const void* values, size_t index, uint16_t type, bool asSigned) {
  const uint8_t* at = static_cast<const uint8_t*>(values) + index * kTypeSizes[type];
  switch (type) {
    case DCM_VALUE_BYTE: return asSigned ? loadLittle<int8_t>(at) : *at;
    case DCM_VALUE_WORD: return asSigned ? loadLittle<int16_t>(at) : loadLittle<uint16_t>(at);
    // Widened to 64 bits because a choice between int32_t and uint32_t has the unsigned type,
    // which would turn -1 into 4294967295.
    case DCM_VALUE_LONG: return asSigned ? int64_t{loadLittle<int32_t>(at)} : loadLittle<uint32_t>(at);
    case DCM_VALUE_FLOAT: return loadLittle<float>(at);
    default: return loadLittle<double>(at);
  }
}

// An integer type takes the low bits of the number rounded toward zero.
void storeNumber(void* values, size_t index, uint16_t type, double number) {
  uint8_t* at = static_cast<uint8_t*>(values) + index * kTypeSizes[type];
  if (type == DCM_VALUE_DOUBLE) return storeLittle<double>(at, number);
  if (type == DCM_VALUE_FLOAT) return storeLittle<float>(at, static_cast<float>(number));
  // Casting a double outside the range of int64_t is undefined, so such numbers become 0, as does
  // NaN, for which the comparison is false. The copy then takes the low bytes: 300.7 becomes 300,
  // or 0x12C, and is stored in a byte as 0x2C.
  const int64_t whole = std::abs(number) < 0x1p63 ? static_cast<int64_t>(number) : 0;
  std::memcpy(at, &whole, kTypeSizes[type]);
}

// Where the numbers go. Without a buffer, or with a type that is not numeric, put does nothing, so
// the functions below can still report how many values there are.
struct Delivery {
  void* out;
  int16_t type;

  void put(size_t index, double number) const {
    if (out && isNumeric(type)) storeNumber(out, index, type, number);
  }
};

// Here first and count select whole values, after the split: from 10\20\30, first 1 and count 5
// deliver 20 and 30 and return 2.
uint32_t deliverNumberTexts(const DicomElement& element, uint32_t first, uint32_t count, Delivery delivery) {
  const auto text = readText(element);
  if (!text) return 0;
  auto values = splitValues(*text);
  if (first >= values.size()) return 0;
  count = std::min(count, static_cast<uint32_t>(values.size() - first));
  for (uint32_t index = 0; index < count; ++index) {
    std::string_view& value = values[first + index];
    delivery.put(index, element.vr == VR_IS ? takeSigned(value) : takeDouble(value));
  }
  return count;
}

// Here first and count are in characters, and count includes the closing zero. With count 4,
// ABCDEF is read as ABCD and cut to ABC, and the result is 4 with the zero.
uint32_t deliverCharacters(const DicomElement& element, uint32_t first, uint32_t count, Delivery delivery) {
  // A count of 0 must stop here, since count - 1 below would wrap around.
  const auto stored = first < element.length && count > 0 ? readText(element, first, count) : std::nullopt;
  if (!stored) return 0;
  const auto values = splitValues(stored->c_str());
  std::string text = joinValues(values.size(), [&](size_t index) { return trimmed(values[index]); });
  text.resize(std::min<size_t>(text.size(), count - 1));
  for (size_t index = 0; index <= text.size(); ++index) delivery.put(index, static_cast<uint8_t>(text[index]));
  return static_cast<uint32_t>(text.size() + 1);
}

uint32_t deliverBinary(const DicomElement& element, uint32_t first, uint32_t count, Delivery delivery) {
  const uint16_t type = numericTypeOf(element.vr);
  const auto size = static_cast<uint32_t>(kTypeSizes[type]);
  // Past this check first * size stays below the length, so the products below cannot overflow 32
  // bits.
  if (first >= element.length / size) return 0;
  count = std::min(count, element.length / size - first);
  if (!delivery.out) return count;
  const auto bytes = readText(element, first * size, count * size);
  if (!bytes) return 0;
  for (uint32_t index = 0; index < count; ++index) {
    // A tag is stored as its group and then its element, two bytes each: 10 00 20 00 gives 0x0010
    // and 0x0020, while a single 32-bit load would give 0x00200010.
    const auto half = [&](size_t which) { return loadLittle<uint16_t>(bytes->data() + index * size + 2 * which); };
    delivery.put(index, element.vr == VR_AT ? makeTag(half(0), half(1))
                                            : loadNumber(bytes->data(), index, type, isSigned(element.vr)));
  }
  return count;
}

}  // namespace

// Searches the given level and then each enclosing one, so an item inherits what it lacks from the
// data set around it. The null parent stands for the top level, where the search ends.
DicomElement* CDicomDataSet::FindAttribute(const DicomElement* level, uint32_t tag) const {
  for (const DicomElement* parent = tree_.GetParent(level);; parent = parent->parent) {
    DicomElement* element = FindChildElement(parent, tag);
    if (element || !parent) return element;
  }
}

// What first and count mean depends on the VR: whole values for IS, DS and the binary VRs,
// characters for the other multi-valued texts. Single texts such as LT go through deliverBinary as
// bytes and get no closing zero.
uint32_t CDicomDataSet::GetAttributeValues(DicomElement* level, uint32_t tag, void* out, uint32_t first, uint32_t count,
                                           int16_t type) {
  const DicomElement* element = FindAttribute(level, tag);
  if (!element || !element->hasValue()) return 0;
  return guarded(uint32_t{0}, [&] {
    if (element->vr == VR_IS || element->vr == VR_DS) return deliverNumberTexts(*element, first, count, {out, type});
    if (vrFlags(element->vr) & DCM_VR_MULTI_TEXT) return deliverCharacters(*element, first, count, {out, type});
    return deliverBinary(*element, first, count, {out, type});
  });
}

DicomElement* CDicomDataSet::SetAttributeValues(DicomElement* level, uint32_t tag, const void* values, uint32_t count,
                                                int16_t type) {
  if (count > 0 && (!values || !isNumeric(type))) return nullptr;
  // Only the given level is searched, unlike in FindAttribute, so an attribute of an enclosing
  // level is left alone and a new one is added here.
  DicomElement* existing = FindChildElement(tree_.GetParent(level), tag);
  DicomElement* element =
      existing ? existing : InsertElement(level, FALSE, tag, GetElementVR(level, tag, TRUE), FALSE, DCM_APPEND);
  if (!element || count == 0) return element;

  const uint16_t target = numericTypeOf(element->vr);
  DicomArray<uint8_t> converted;
  if (converted.resize(uint64_t{count} * kTypeSizes[target])) {
    for (uint32_t index = 0; index < count; ++index) {
      // The VR decides how the source is read too: the word 0xFFFF becomes -1 for SL and 65535 for
      // UL.
      storeNumber(converted.data(), index, target, loadNumber(values, index, type, isSigned(element->vr)));
    }
    const bool stored = target == DCM_VALUE_BYTE ? SetBinaryValue(element, converted.data(), count)
                                                 : EncodeValue(element, converted.data(), count);
    if (stored) return element;
  }
  // A new element is taken out again on failure, so that none is left without its value; an
  // existing one stays.
  if (!existing) unlinkElement(element);
  return nullptr;
}

DicomElement* CDicomDataSet::SetAttributeText(DicomElement* level, uint32_t tag, std::string_view text) {
  DicomElement* element = FindOrInsertElement(tree_.GetParent(level), tag);
  const auto length = static_cast<uint32_t>(text.size());
  // An empty string_view may hold a null pointer, so an empty literal is passed in its place.
  if (!element || !SetBinaryValue(element, length > 0 ? text.data() : "", length)) return nullptr;
  FreeValue(element);
  return element;
}

uint32_t WINAPI dcmReadAttributeValue(CDicomDataSet* dataSet, DicomElement* level, uint32_t tag, void* out,
                                      uint32_t first, uint32_t count, uint32_t kind) {
  DicomElement* element = dataSet && out ? dataSet->FindAttribute(level, tag) : nullptr;
  if (!element || !element->hasValue() || first >= dataSet->GetValueCount(element)) return 0;
  const auto deliver = [&](const void* value, size_t size) {
    if (value) std::memcpy(out, value, size);
    return value ? count : 0;
  };
  if (kind == DCM_READ_LONG) return deliver(dataSet->GetLongValue(element, first, count), sizeof(uint32_t));
  if (kind == DCM_READ_DOUBLE) return deliver(dataSet->GetDoubleValue(element, first, count), sizeof(double));
  const char* text = kind == DCM_READ_STRING ? dataSet->GetStringValue(element, first, count) : nullptr;
  if (!text) return 0;
  const size_t length = std::strlen(text);
  // The characters are copied without a closing zero; the returned length tells where they end.
  deliver(text, length);
  return static_cast<uint32_t>(length);
}

}  // namespace vexo
