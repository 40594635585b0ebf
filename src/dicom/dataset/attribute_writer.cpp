/*
 * Replaces top-level attributes by deleting the old element and inserting a new one, which the
 * setters then fill. Each insertion and each write goes through check, so one failure stays on
 * record while later calls still run. A pointer from find is therefore stale once the same tag has
 * been set or removed.
 */
#include "dicom/dataset/attribute_writer.h"

namespace vexo {

std::string AttributeWriter::textOf(uint32_t tag) {
  DicomElement* element = find(tag);
  // A missing value or one that is not text gives an empty string and does not count as a failure.
  if (!hasValue(tag) || !CDicomDataSet::IsValueTypeAllowed(element, DCM_VALUE_STRING)) return {};
  // A cached value may be older than the last write, so it is dropped and decoded anew.
  dataSet_.FreeValue(element);
  check(dataSet_.DecodeValue(element));
  const char* text = dataSet_.GetStringValue(element, 0, 1);
  return text ? text : "";
}

DicomElement* AttributeWriter::setEmpty(uint32_t tag, uint16_t vr, bool undefinedLength) {
  // The removal must come first, as InsertElement refuses a tag that the level already has.
  remove({tag});
  DicomElement* element = dataSet_.InsertElement(nullptr, FALSE, tag, vr, undefinedLength, DCM_APPEND);
  check(element != nullptr);
  return element;
}

void AttributeWriter::setText(uint32_t tag, const std::string& text) {
  DicomElement* element = setEmpty(tag);
  // An empty text leaves the element in place without a value. A null element was already counted
  // by setEmpty.
  if (element && !text.empty()) check(dataSet_.ConvertTextToValue(element, text.c_str(), 1));
}

void AttributeWriter::setWords(uint32_t tag, std::initializer_list<uint16_t> values) {
  DicomElement* element = setEmpty(tag, VR_US);
  if (element) check(dataSet_.SetShortValue(element, values.begin(), static_cast<uint32_t>(values.size())));
}

void AttributeWriter::setDecimal(uint32_t tag, double value) {
  if (DicomElement* element = setEmpty(tag, VR_DS)) check(dataSet_.SetDoubleValue(element, &value, 1));
}

void AttributeWriter::setTag(uint32_t tag, uint32_t value) {
  if (DicomElement* element = setEmpty(tag, VR_AT)) check(dataSet_.SetLongValue(element, &value, 1));
}

void AttributeWriter::setBytes(uint32_t tag, uint16_t vr, std::span<const uint8_t> bytes) {
  DicomElement* element = setEmpty(tag, vr);
  if (element) check(dataSet_.SetBinaryValue(element, bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// A tag that is not there is skipped, and the outcome of succeeded() does not change.
void AttributeWriter::remove(std::initializer_list<uint32_t> tags) {
  for (const uint32_t tag : tags) {
    if (DicomElement* element = find(tag)) dataSet_.DeleteElement(element);
  }
}

}  // namespace vexo
