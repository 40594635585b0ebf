// The DICOM plug-in as the filter "DIC". A module that holds the layer exports these as "_fltInfoDIC@4" and so on.
#pragma once

#include <cstdint>

#include "fileformat/filters/contexts.h"

namespace vexo {

extern "C" {

int32_t WINAPI fltInfoDIC(InfoFilterContext* context);
int32_t WINAPI fltLoadDIC(LoadContext* context);

// A file gets one picture, so a page that is to be added to one is refused. The thread's comments are its texts.
int32_t WINAPI fltSaveDIC(SaveContext* context);
int32_t WINAPI fltCommentDIC(CommentContext* context);
}

}  // namespace vexo
