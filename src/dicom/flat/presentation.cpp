#include "dicom/flat/presentation.h"

namespace vexo {

uint16_t WINAPI dcmConvertAnnotation(CDicomDataSet* dataSet, AnnotationObject object, DicomElement* annotation,
                                     DicomConversionCallback callback, UserData user, uint32_t reserved) {
  dataSet->SetConversionCallback(callback, user);
  const uint16_t code = dataSet->ConvertAnnotation(object, annotation, reserved);
  dataSet->SetConversionCallback(nullptr, 0);
  return code;
}

uint16_t WINAPI dcmDeleteTextObjects(CDicomDataSet* dataSet, DicomElement* annotation) {
  return annotation ? dataSet->DeleteAllTextObjects(annotation) : DCM_BAD_PARAMETER;
}

}  // namespace vexo
