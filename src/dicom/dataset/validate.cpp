// Checking a data set against the tables and against its own pixel data.
#include <algorithm>

#include "dicom/dataset/data_set.h"
#include "dicom/tables/dictionary.h"
#include "dicom/tables/iod_table.h"
#include "dicom/tables/vr_table.h"

namespace vexo {
namespace {

// Binary values are counted without being read.
uint32_t multiplicityOf(CDicomDataSet& dataSet, DicomElement* element) {
  if (hasLongHeader(element->vr)) return 1;
  if (vrFlags(element->vr) & DCM_VR_BINARY) return element->length / GetVrUnitSize(element->vr);
  dataSet.FreeValue(element);
  const uint32_t count = dataSet.GetValueCount(element);
  dataSet.FreeValue(element);
  return count;
}

uint32_t problemsOf(CDicomDataSet& dataSet, DicomElement* element) {
  uint32_t problems = 0;
  if (!dicomVrTable().Find(element->vr)) problems |= DCM_CHECK_UNKNOWN_VR;
  if (element->vr != dataSet.GetElementVR(element, element->tag, FALSE)) problems |= DCM_CHECK_VR_MISMATCH;
  const DicomDictEntry* entry = dicomDictionary().Find(element->tag);
  if (!entry) return problems | DCM_CHECK_NOT_IN_DICTIONARY;
  if (element->isItem() || element->hasUndefinedLength()) return problems;

  const uint32_t count = multiplicityOf(dataSet, element);
  if (count < entry->vmMin) problems |= DCM_CHECK_TOO_FEW_VALUES;
  if (count > entry->vmMax) problems |= DCM_CHECK_TOO_MANY_VALUES;
  if (entry->vmDivider > 0 && count % entry->vmDivider != 0) problems |= DCM_CHECK_VALUE_MULTIPLE;
  return problems;
}

}  // namespace

BOOL CDicomDataSet::ValidateDS(DicomElementCallback callback, UserData user) {
  const ScopeExit thaw([&, before = std::exchange(frozen_, true)] { frozen_ = before; });
  bool valid = true;
  const auto reportAndGoOn = [&](DicomElement* element, uint32_t problems) {
    valid = valid && problems == 0;
    return problems == 0 || !callback || callback(element, problems, user) != 0;
  };

  uint32_t classProblem = ownClass() == DCM_CLASS_UNKNOWN ? DCM_CHECK_UNKNOWN_CLASS : 0;
  for (DicomElement* element = tree_.firstUnder(nullptr); element; element = tree_.GetNext(element, false)) {
    if (!reportAndGoOn(element, problemsOf(*this, element) | std::exchange(classProblem, 0))) return FALSE;
  }
  // The frames of an element share one description, so they pass or fail together.
  for (DicomElement* pixelData = FindFirstElement(nullptr, TAG_PIXEL_DATA, FALSE); pixelData;
       pixelData = FindNextElement(pixelData, FALSE)) {
    DicomImageInfo info;
    if (GetImageInfo(pixelData, &info, 0, FALSE) == DCM_SUCCESS) continue;
    for (uint32_t frame = 0; frame < std::max(info.frameCount, 1u); ++frame) {
      if (!reportAndGoOn(pixelData, DCM_CHECK_BAD_FRAME)) return FALSE;
    }
  }
  return valid;
}

BOOL CDicomDataSet::CheckFrames(uint32_t* badFrames, uint32_t* goodFrames) {
  DicomElement* pixelData = FindChildElement(nullptr, TAG_PIXEL_DATA);
  DicomImageInfo info{};
  uint32_t good = 0;
  if (pixelData && GetImageInfo(pixelData, &info, 0, FALSE) == DCM_SUCCESS) {
    good = info.frameCount;
    const DicomElement* item = info.frameElement;
    for (uint32_t frame = 0; frame < info.frameCount && item && item->isItem(); ++frame, item = item->next) {
      if (item->length == 0) --good;
    }
  }
  if (badFrames) *badFrames = info.frameCount - good;
  if (goodFrames) *goodFrames = good;
  return !pixelData || good < info.frameCount;
}

}  // namespace vexo
