// A save in which the caller feeds a filter with data that it has compressed itself.
#pragma once

#include <cstdint>

#include "fileformat/state/options.h"

namespace vexo {

struct SaveDataContext;

// The compression code, one of TIFF's or of the toolkit's own, chooses the filter. The words are for that filter.
int32_t WINAPI fmtStartSaveData(SaveDataContext** out, const char* file, uint32_t compression, UserData image1,
                                UserData image2, UserData image3, UserData image4, UserData image5, UserData image6,
                                UserData image7, UserData pair1, UserData pair2, UserData last,
                                const SaveOptions* options);
int32_t WINAPI fmtSaveData(SaveDataContext* context, const void* data, uint32_t size);

// It frees the context, whatever the filter answers.
int32_t WINAPI fmtStopSaveData(SaveDataContext* context);

}  // namespace vexo
