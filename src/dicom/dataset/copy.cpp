// Copying elements from one data set to another.
#include "dicom/dataset/data_set.h"
#include "dicom/tables/iod_table.h"

namespace vexo {

// A sequence gains items, but one image's frames are never added to another's.
DicomElement* CDicomDataSet::placeForCopy(DicomElement* parent, const DicomElement& from) {
  // Items all share one tag, so a match would merge different items. They are always added as new
  // ones.
  DicomElement* existing = from.isItem() ? nullptr : FindChildElement(parent, from.tag);
  // An element is reused only if both are containers or both hold plain values. Encapsulated Pixel
  // Data is the exception and is replaced whole.
  if (existing && existing->hasUndefinedLength() == from.hasUndefinedLength() &&
      !(existing->hasUndefinedLength() && existing->tag == TAG_PIXEL_DATA)) {
    return existing;
  }
  // Within one data set the source can lie inside the element to be replaced, and unlinking that
  // would delete what is being copied. copyLevel reports this null as DCM_NO_MEMORY.
  if (existing && isWithin(&from, existing)) return nullptr;
  if (existing) unlinkElement(existing);
  return linkElement(parent, from.tag, from.vr, from.hasUndefinedLength(), DCM_APPEND);
}

// Copies siblings in order and goes down into containers by recursion. It stops at the first
// failure, and what was copied until then stays.
uint16_t CDicomDataSet::copyLevel(DicomElement* parent, const DicomElement* first, bool withKeys) {
  for (const DicomElement* from = first; from; from = from->next) {
    DicomElement* copy = placeForCopy(parent, *from);
    if (!copy) return DCM_NO_MEMORY;
    const uint16_t code =
        from->hasUndefinedLength() ? copyLevel(copy, from->firstChild, withKeys) : valueStore_.copy(*copy, *from);
    if (code != DCM_SUCCESS) return code;
    // A reused element still has its old VR, which need not suit the bytes just copied.
    copy->vr = from->vr;
    if (withKeys) copy->directoryKey = from->directoryKey;
    // The cache of a reused element may still hold the values from before the copy.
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
  // An empty target takes over the source's flags and preamble; one with elements keeps its own.
  if (!tree_.firstUnder(nullptr)) {
    flags_ = source->flags_;
    preamble_ = source->preamble_;
  }
  const bool withKeys = source->ownClass() == DCM_CLASS_BASIC_DIRECTORY;
  const uint16_t code = copyLevel(destParent, source->tree_.firstUnder(sourceElement), withKeys);
  // Runs after a failed copy too, since some records may already have arrived.
  ResolveMrdrReferences();
  return code;
}

}  // namespace vexo
