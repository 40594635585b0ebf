// The data set of a recording that has no template: a class's attributes or a minimal set, with default values.
#pragma once

#include <cstdint>

#include "dicom/dataset/attribute_writer.h"

namespace vexo {

// Both make new study, series and instance UIDs, and give the three the `number`. The first starts over with the
// minimal set; the second goes on from InitDS.
void NewDS(AttributeWriter& attributes, uint32_t number);
void CleanDSAndSetDefaultValues(AttributeWriter& attributes, uint32_t classCode, uint32_t number);

// Date and Time of Secondary Capture, in UTC.
void setCaptureTime(AttributeWriter& attributes);

}  // namespace vexo
