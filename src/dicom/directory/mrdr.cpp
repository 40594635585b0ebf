// Multi-referenced file records, which the standard has retired, are turned into plain references.
#include "dicom/dataset/data_set.h"

namespace vexo {

void CDicomDataSet::ResolveMrdrReferences() {
  DicomElement* const firstRecord = tree_.GetFirstChild(FindChildElement(nullptr, TAG_DIRECTORY_RECORD_SEQUENCE));
  for (DicomElement* record = firstRecord; record; record = record->next) {
    DicomElement* reference = FindChildElement(record, TAG_MRDR_DIRECTORY_RECORD_OFFSET);
    if (!reference || record->directoryKey == 0) continue;
    const DicomElement* target = reference->directoryKey != 0 ? firstRecord : nullptr;
    while (target && target->directoryKey != reference->directoryKey) target = target->next;

    // When the ID cannot be copied, the reference stays.
    const DicomElement* fileId = target ? FindChildElement(target, TAG_REFERENCED_FILE_ID) : nullptr;
    if (fileId && !fileId->hasUndefinedLength()) {
      DicomElement* own = FindOrInsertElement(record, TAG_REFERENCED_FILE_ID);
      if (!own || own->hasUndefinedLength() || valueStore_.copy(*own, *fileId) != DCM_SUCCESS) continue;
      FreeValue(own);
    }
    DeleteElement(reference);
  }
}

}  // namespace vexo
