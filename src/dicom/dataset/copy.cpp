// Copying elements from one data set to another.
#include "dicom/dataset/data_set.h"
#include "dicom/tables/iod_table.h"

namespace vexo {

// A sequence gains items, but one image's frames are never added to another's.
DicomElement* CDicomDataSet::placeForCopy(DicomElement* parent, const DicomElement& original) {
  DicomElement* existing = original.isItem() ? nullptr : FindChildElement(parent, original.tag);
  if (existing && existing->hasUndefinedLength() == original.hasUndefinedLength() &&
      !(existing->hasUndefinedLength() && existing->tag == TAG_PIXEL_DATA)) {
    return existing;
  }
  if (existing && isWithin(&original, existing)) return nullptr;
  if (existing) unlinkElement(existing);
  return linkElement(parent, original.tag, original.vr, original.hasUndefinedLength(), DCM_APPEND);
}

uint16_t CDicomDataSet::copyLevel(DicomElement* parent, const DicomElement* first, bool withKeys) {
  for (const DicomElement* original = first; original; original = original->next) {
    DicomElement* copy = placeForCopy(parent, *original);
    if (!copy) return DCM_NO_MEMORY;
    const uint16_t code = original->hasUndefinedLength() ? copyLevel(copy, original->firstChild, withKeys)
                                                         : valueStore_.copy(*copy, *original);
    if (code != DCM_SUCCESS) return code;
    copy->vr = original->vr;
    if (withKeys) copy->directoryKey = original->directoryKey;
    FreeValue(copy);
  }
  return DCM_SUCCESS;
}

uint16_t CDicomDataSet::CopyDS(DicomElement* destParent, CDicomDataSet* source, DicomElement* sourceElement) {
  if (!source || !admits(destParent) || !source->admits(sourceElement)) return DCM_BAD_PARAMETER;
  if (destParent && !destParent->hasUndefinedLength()) return DCM_BAD_PARAMETER;
  // A copy into what is being copied would never end.
  if (source == this && isWithin(destParent, sourceElement)) return DCM_BAD_PARAMETER;
  if (frozen_) return DCM_OPERATION_FAILED;
  if (!tree_.firstUnder(nullptr)) {
    flags_ = source->flags_;
    preamble_ = source->preamble_;
  }
  const bool withKeys = source->ownClass() == DCM_CLASS_BASIC_DIRECTORY;
  const uint16_t code = copyLevel(destParent, source->tree_.firstUnder(sourceElement), withKeys);
  ResolveMrdrReferences();
  return code;
}

}  // namespace vexo
