// The JPEG markers that the calling thread has made ready for its next saves.
#pragma once

#include <cstdint>

#include "fileformat/metadata/markers.h"

namespace vexo {

// Both copy the collection, which may be null.
int32_t WINAPI fmtSetSaveMarkers(const MarkerCollection* markers, uint32_t reserved);
int32_t WINAPI fmtGetSaveMarkers(MarkerCollection** out, uint32_t reserved);

}  // namespace vexo
