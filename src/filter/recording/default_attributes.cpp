#include "filter/recording/default_attributes.h"

#include "dicom/base/uid.h"
#include "dicom/io/meta_header.h"
#include "dicom/tables/iod_table.h"
#include "filter/recording/class_cleaning.h"
#include "platform/clock.h"

namespace vexo {
namespace {

struct DefaultValue {
  uint32_t tag;
  const char* text;
};

// The patient is a placeholder. The meta header, the capture time, and the numbers and dates left empty here are
// written afterwards.
constexpr DefaultValue kDefaultValues[] = {
    {TAG_PATIENT_NAME, "Anonymous"},
    {TAG_PATIENT_ID, "123-45-6789"},
    {TAG_PATIENT_BIRTH_DATE, "11/10/1965"},
    {TAG_PATIENT_SEX, "M"},
    {TAG_STUDY_DATE, ""},
    {TAG_STUDY_TIME, ""},
    {TAG_REFERRING_PHYSICIAN_NAME, "Physician"},
    {TAG_STUDY_ID, ""},
    {TAG_ACCESSION_NUMBER, ""},
    {TAG_MODALITY, "OT"},
    {TAG_SERIES_NUMBER, ""},
    {TAG_INSTANCE_NUMBER, ""},
    {TAG_CONVERSION_TYPE, "DV"},
    {TAG_SECONDARY_CAPTURE_DEVICE_MANUFACTURER, "VEXO Technologies, Inc."},
    {TAG_SECONDARY_CAPTURE_DEVICE_MANUFACTURER_MODEL_NAME, ""},
    {TAG_SECONDARY_CAPTURE_DEVICE_SOFTWARE_VERSIONS, ""},
    {TAG_VIDEO_IMAGE_FORMAT_ACQUIRED, "NTSC"},
    {TAG_SOP_CLASS_UID, UID_SECONDARY_CAPTURE_IMAGE_STORAGE},
    {TAG_SPECIFIC_CHARACTER_SET, "ISO_IR 100"},
};

std::string formatted(const std::tm& time, const char* pattern) {
  char text[32];
  return {text, std::strftime(text, sizeof text, pattern, &time)};
}

std::string dateText(const std::tm& time) { return formatted(time, "%m/%d/%Y"); }

std::string timeText(const std::tm& time) { return formatted(time, "%H:%M:%S.0"); }

void setIfPresent(AttributeWriter& attributes, uint32_t tag, const std::string& text) {
  if (attributes.find(tag)) attributes.setText(tag, text);
}

// What a class says about itself stays.
bool CanUpdateElementValue(const AttributeWriter& attributes, uint32_t tag) {
  return (tag != TAG_SOP_CLASS_UID && tag != TAG_MODALITY) || !attributes.hasValue(tag);
}

void SetInstanceUIDs(AttributeWriter& attributes) {
  for (const uint32_t tag : {TAG_STUDY_INSTANCE_UID, TAG_SERIES_INSTANCE_UID, TAG_SOP_INSTANCE_UID}) {
    attributes.setText(tag, dcmCreateUid().data());
  }
}

void SetInstanceNumbers(AttributeWriter& attributes, uint32_t number) {
  for (const uint32_t tag : {TAG_SERIES_NUMBER, TAG_INSTANCE_NUMBER, TAG_ACCESSION_NUMBER, TAG_STUDY_ID}) {
    setIfPresent(attributes, tag, std::to_string(number));
  }
}

void SetDSDefaultValues(AttributeWriter& attributes, bool insertMissing, uint32_t number) {
  for (const auto& [tag, text] : kDefaultValues) {
    if ((insertMissing || attributes.find(tag)) && CanUpdateElementValue(attributes, tag)) {
      attributes.setText(tag, text);
    }
  }
  SetInstanceUIDs(attributes);
  SetInstanceNumbers(attributes, number);
  const std::tm now = platform::localTime();
  setIfPresent(attributes, TAG_STUDY_DATE, dateText(now));
  setIfPresent(attributes, TAG_STUDY_TIME, timeText(now));
}

}  // namespace

// Laterality and Patient Orientation are asked for unless the image says how it lies in the body, which video cannot:
// they stay empty, as in the classes' data sets.
void NewDS(AttributeWriter& attributes, uint32_t number) {
  attributes.dataSet().InitDS(DCM_CLASS_UNKNOWN, DCM_DS_DEFAULT);
  SetDSDefaultValues(attributes, /*insertMissing=*/true, number);
  for (const uint32_t tag : {TAG_PATIENT_ORIENTATION, TAG_LATERALITY}) attributes.check(attributes.setEmpty(tag));
}

void CleanDSAndSetDefaultValues(AttributeWriter& attributes, uint32_t classCode, uint32_t number) {
  CleanDataSet(classCode, attributes.dataSet());
  SetDSDefaultValues(attributes, /*insertMissing=*/false, number);
}

void setCaptureTime(AttributeWriter& attributes) {
  const std::tm now = platform::universalTime();
  attributes.setText(TAG_DATE_OF_SECONDARY_CAPTURE, dateText(now));
  attributes.setText(TAG_TIME_OF_SECONDARY_CAPTURE, timeText(now));
}

}  // namespace vexo
