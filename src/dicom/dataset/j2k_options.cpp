/*
 * Keeps the JPEG 2000 options of a data set. New options are checked before they replace the
 * stored ones, so a refused call changes nothing.
 */
#include "dicom/codec/j2k_file_options.h"
#include "dicom/dataset/data_set.h"

namespace vexo {

uint16_t CDicomDataSet::ValidateJ2kOptions(const J2kFileOptions* options) {
  return fmtCheckJ2kFileOptions(options) == SUCCESS ? DCM_SUCCESS : DCM_BAD_PARAMETER;
}

uint16_t CDicomDataSet::GetJ2kOptions(J2kFileOptions* out, uint32_t size) const {
  return copyOptions(j2kOptions_, out, size) ? DCM_SUCCESS : DCM_BAD_PARAMETER;
}

uint16_t CDicomDataSet::SetJ2kOptions(const J2kFileOptions* options) {
  // Null brings back the defaults, through the same check.
  if (!options) options = &DCM_DEFAULT_J2K_OPTIONS;
  const uint16_t code = ValidateJ2kOptions(options);
  if (code == DCM_SUCCESS) j2kOptions_ = *options;
  return code;
}

}  // namespace vexo
