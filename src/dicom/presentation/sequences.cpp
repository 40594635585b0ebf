// What the sequences of a presentation state have in common.
#include "dicom/dataset/items.h"

namespace vexo {
namespace {

bool holdsAnyValue(const DicomElement& container) {
  for (const DicomElement* element = container.firstChild; element; element = element->next) {
    if (element->hasValue() || holdsAnyValue(*element)) return true;
  }
  return false;
}

}  // namespace

DicomElement* CDicomDataSet::sequenceIn(DicomElement* item, uint32_t tag) {
  return admits(item) ? elementIn(*this, item, tag) : nullptr;
}

uint16_t CDicomDataSet::countItemsIn(DicomElement* item, uint32_t sequenceTag, uint32_t* count) {
  if (!count || !admits(item)) return DCM_BAD_PARAMETER;
  *count = countItems(elementIn(*this, item, sequenceTag));
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::deleteIfAny(DicomElement* element) {
  if (element && frozen_) return DCM_OPERATION_FAILED;
  DeleteElement(element);
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::deleteItems(DicomElement* sequence) {
  uint16_t code = DCM_SUCCESS;
  while (code == DCM_SUCCESS && firstItem(sequence)) code = deleteIfAny(firstItem(sequence));
  return code;
}

DicomElement* CDicomDataSet::GetNextItem(DicomElement* item) { return FindNextElement(item, TRUE); }

BOOL CDicomDataSet::IsSequenceEmpty(DicomElement* sequence) {
  if (!admits(sequence)) return FALSE;
  for (const DicomElement* item = tree_.GetFirstChild(sequence); item; item = item->next) {
    if (holdsAnyValue(*item)) return FALSE;
  }
  return TRUE;
}

}  // namespace vexo
