// Telling from a file's first bytes which filter to ask about it.
#pragma once

#include "fileformat/detection/info_context.h"
#include "fileformat/filters/filter_table.h"

namespace vexo {

// It reads through the context's handle, and leaves that at no particular position.
FilterChoice fmtDetectFormat(const InfoFilterContext* context);

namespace fileformat {

// Such a file holds no image, whatever a lenient filter might make of it.
bool isAnnotationFile(FileHandle file);

}  // namespace fileformat
}  // namespace vexo
