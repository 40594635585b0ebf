// Loading and saving documents: objects of the caller's, which only it and the document filters understand.
#pragma once

#include <cstdint>

#include "fileformat/state/options.h"

namespace vexo {

// ERR_INVALID_FORMAT for a file that is known, but not as a document.
int32_t WINAPI fmtLoadDocument(const char* file, void* document, const LoadOptions* options);
int32_t WINAPI fmtSaveDocument(const char* file, void* document, int32_t format, const SaveOptions* options);

// These go to the filters with the calling thread's descriptions and loads. The kind is 1 to 4. A pointer may be null.
int32_t WINAPI fmtSetDocumentParams(uint32_t first, uint32_t second, uint32_t kind);
int32_t WINAPI fmtGetDocumentParams(uint32_t* first, uint32_t* second, uint32_t* kind);

}  // namespace vexo
