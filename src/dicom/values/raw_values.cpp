// A value as plain bytes.
#include <algorithm>

#include "dicom/dataset/data_set.h"

namespace vexo {
namespace {

bool canHoldValue(const DicomElement* element) { return element && !element->hasUndefinedLength(); }

}  // namespace

BOOL CDicomDataSet::ReadValue(DicomElement* element, void* buffer, uint32_t offset, uint32_t length) {
  if (!canHoldValue(element) || !buffer || length == DCM_UNDEFINED_LENGTH || offset >= element->length) return FALSE;
  return ValueReader(*element, offset).read(buffer, std::min(length, element->length - offset));
}

BOOL CDicomDataSet::WriteValue(DicomElement* element, const void* data, uint32_t offset, uint32_t length) {
  if (!canHoldValue(element) || !data || length == DCM_UNDEFINED_LENGTH) return FALSE;
  if (length == 0) return DeleteValueRange(element, offset, DCM_ALL);
  return valueStore_.overwrite(*element, offset, {static_cast<const uint8_t*>(data), length});
}

BOOL CDicomDataSet::InsertValueRange(DicomElement* element, const void* data, uint32_t offset, uint32_t length) {
  return canHoldValue(element) && valueStore_.replace(*element, offset, 0, data, length);
}

BOOL CDicomDataSet::DeleteValueRange(DicomElement* element, uint32_t offset, uint32_t length) {
  return canHoldValue(element) && valueStore_.replace(*element, offset, length, nullptr, 0);
}

BOOL CDicomDataSet::GetBinaryValue(DicomElement* element, void* buffer, uint32_t length) {
  return admits(element) && ReadValue(element, buffer, 0, length);
}

// Without data it empties the value and still reports a failure.
BOOL CDicomDataSet::SetBinaryValue(DicomElement* element, const void* data, uint32_t length) {
  if (!admits(element) || !canHoldValue(element)) return FALSE;
  return valueStore_.replace(*element, 0, DCM_ALL, data, data ? length : 0) && data != nullptr;
}

}  // namespace vexo
