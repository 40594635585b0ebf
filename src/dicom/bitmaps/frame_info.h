// A frame in the terms of the file format layer.
#pragma once

#include <cstdint>

namespace vexo {

// The FMT_DICOM_ number of a compression kind. JPEG-LS has none, and gives 0.
int32_t dicomFormatNumber(uint32_t kind, bool gray);

}  // namespace vexo
