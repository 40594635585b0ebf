// The DICOM plug-in as the filter "DIC". A module that holds the layer exports these as "_fltInfoDIC@4" and so on.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

extern "C" {

int32_t WINAPI fltInfoDIC(void* argument);
int32_t WINAPI fltLoadDIC(void* argument);

// A file gets one picture, so a page that is to be added to one is refused. The thread's comments are its texts.
int32_t WINAPI fltSaveDIC(void* argument);
int32_t WINAPI fltCommentDIC(void* argument);
}

}  // namespace vexo
