// What a presentation state is called, and who made it when.
#include "dicom/dataset/level.h"
#include "dicom/presentation/attributes.h"

namespace vexo {

uint16_t CDicomDataSet::SetPresentationInfo(const DicomPresentationInfo* info) {
  if (const uint16_t code = checkGivenRecord(info); code != DCM_SUCCESS) return code;
  RecordWriter writer(*this);
  writer.set(TAG_INSTANCE_NUMBER, &info->instanceNumber);
  // A text that is not given is skipped, so no element is inserted for it. The date and the time
  // go to the writer even when null: a missing element is then inserted without a value, and an
  // existing one keeps its own.
  if (info->label) writer.set(TAG_CONTENT_LABEL, info->label);
  if (info->description) writer.set(TAG_CONTENT_DESCRIPTION, info->description);
  writer.set(TAG_PRESENTATION_CREATION_DATE, info->creationDate);
  writer.set(TAG_PRESENTATION_CREATION_TIME, info->creationTime);
  if (info->creatorsName) writer.set(TAG_CONTENT_CREATOR_NAME, info->creatorsName);
  return writer.result();
}

uint16_t CDicomDataSet::GetPresentationInfo(DicomPresentationInfo* info, uint32_t size) {
  if (const uint16_t code = clearWantedRecord(info, size); code != DCM_SUCCESS) return code;
  // The instance number decides where the other attributes are looked up, as it may lie inside a
  // sequence. The pointers stored below lead into the data set's caches and are not the caller's
  // to free.
  const auto level = DicomLevel::beside(*this, findAnywhere(*this, TAG_INSTANCE_NUMBER));
  info->instanceNumber = level.integer(TAG_INSTANCE_NUMBER).value_or(0);
  info->label = GetStringValue(level.find(TAG_CONTENT_LABEL), 0, 1);
  info->description = GetStringValue(level.find(TAG_CONTENT_DESCRIPTION), 0, 1);
  info->creationDate = GetDateValue(level.find(TAG_PRESENTATION_CREATION_DATE), 0, 1);
  info->creationTime = GetTimeValue(level.find(TAG_PRESENTATION_CREATION_TIME), 0, 1);
  info->creatorsName = GetStringValue(level.find(TAG_CONTENT_CREATOR_NAME), 0, 1);
  return DCM_SUCCESS;
}

}  // namespace vexo
