/*
 * Reads and writes the attributes of one level through the data set's value methods. Readers find
 * the element and report its absence as zero, false or an empty optional. The setters share `set`,
 * which finds or makes the element, gives it its VR, runs the write and undoes its own changes if
 * that fails.
 */
#include "dicom/dataset/level.h"

#include <algorithm>

namespace vexo {

uint32_t DicomLevel::countNumbers(uint32_t tag) const {
  DicomElement* element = find(tag);
  return element ? dataSet_.GetAttributeValues(element, tag, nullptr, 0, DCM_ALL, DCM_VALUE_DOUBLE) : 0;
}

bool DicomLevel::readNumbers(uint32_t tag, std::span<double> values, uint32_t first) const {
  DicomElement* element = find(tag);
  const auto count = static_cast<uint32_t>(values.size());
  // Fewer values than asked for count as failure, so a true result means that the whole span is
  // filled.
  return element && dataSet_.GetAttributeValues(element, tag, values.data(), first, count, DCM_VALUE_DOUBLE) == count;
}

std::optional<double> DicomLevel::number(uint32_t tag, uint32_t index) const {
  double value = 0;
  return readNumbers(tag, {&value, 1}, index) ? std::optional(value) : std::nullopt;
}

std::optional<int32_t> DicomLevel::integer(uint32_t tag, uint32_t index) const {
  DicomElement* element = find(tag);
  int32_t value = 0;
  if (!element || dataSet_.GetAttributeValues(element, tag, &value, index, 1, DCM_VALUE_LONG) == 0) return std::nullopt;
  return value;
}

bool DicomLevel::readText(uint32_t tag, std::span<char> field) const {
  std::fill(field.begin(), field.end(), '\0');
  DicomElement* element = find(tag);
  const auto room = static_cast<uint32_t>(field.size());
  if (!element || dataSet_.GetAttributeValues(element, tag, field.data(), 0, room, DCM_VALUE_BYTE) == 0) return false;
  // The last byte is given up for the terminator, so a field of 8 keeps 7 characters. The field
  // must have at least one byte.
  field.back() = '\0';
  return true;
}

template <class Write>
bool DicomLevel::set(uint32_t tag, uint16_t vr, Write write) const {
  // Noted before the insertion, so that a failed write deletes just an element made by this call.
  const bool existed = find(tag) != nullptr;
  DicomElement* element = dataSet_.FindOrInsertElement(parent_, tag);
  if (!element) return false;
  // The VR is in place before the write runs, and the old one is kept for a failure.
  const uint16_t oldVr = std::exchange(element->vr, vr == VR_NONE ? dataSet_.GetElementVR(element, tag, FALSE) : vr);
  if (write(element)) {
    dataSet_.FreeValue(element);
    return true;
  }
  element->vr = oldVr;
  if (!existed) dataSet_.DeleteElement(element);
  return false;
}

bool DicomLevel::setNumbers(uint32_t tag, std::span<const double> values, uint16_t vr) const {
  return set(tag, vr, [&](DicomElement* element) {
    const auto count = static_cast<uint32_t>(values.size());
    return dataSet_.SetAttributeValues(element, tag, values.data(), count, DCM_VALUE_DOUBLE) != nullptr;
  });
}

bool DicomLevel::setBytes(uint32_t tag, const void* bytes, uint32_t length, uint16_t vr) const {
  return set(tag, vr, [&](DicomElement* element) { return dataSet_.SetBinaryValue(element, bytes, length) != FALSE; });
}

bool DicomLevel::setText(uint32_t tag, std::string_view text) const {
  // An empty view may hold a null pointer; the literal gives the write a real address with length
  // 0.
  return setBytes(tag, text.empty() ? "" : text.data(), static_cast<uint32_t>(text.size()), VR_NONE);
}

void DicomLevel::remove(std::span<const uint32_t> tags) const {
  for (const uint32_t tag : tags) remove(tag);
}

}  // namespace vexo
