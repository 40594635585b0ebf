#include "fileformat/documents/documents.h"

#include "fileformat/format_table.h"
#include "fileformat/load/load_context.h"
#include "fileformat/save/save_contexts.h"

namespace vexo {

using namespace fileformat;

int32_t WINAPI fmtLoadDocument(const char* file, void* document, const LoadOptions* options) {
  if (!file || !document) return ERR_INVALID_PARAMETER;
  if (hasWrongSize(options)) return ERR_STRUCT_SIZE;
  FileInfo info;
  const int32_t code = fmtIdentifyFile(file, &info, nullptr, 0, reinterpret_cast<UserData>(document), options, nullptr);
  if (code != SUCCESS) return code;
  FilterRecord* filter = filterWith(kDocument, info.format);
  if (!filter) return ERR_INVALID_FORMAT;
  LoadContext context{.fileName = identifiedName(file, info),
                      .document = document,
                      .requestKind = REQUEST_DOCUMENT,
                      .options = orDefault(options),
                      .documentParams = fmtGetThreadState()->documentParams};
  return callFilter(filter, &FilterRecord::fltLoad, &context);
}

int32_t WINAPI fmtSaveDocument(const char* file, void* document, int32_t format, const SaveOptions* options) {
  if (!file || !document) return ERR_INVALID_PARAMETER;
  if (hasWrongSize(options)) return ERR_STRUCT_SIZE;
  fmtApplyFilterLists();
  SaveContext context{.fileName = file,
                      .format = format,
                      .options = orDefault(options),
                      .requestKind = REQUEST_DOCUMENT,
                      .document = document};
  return callFilter(filterWith(kDocument, format), &FilterRecord::fltSave, &context);
}

int32_t WINAPI fmtSetDocumentParams(uint32_t first, uint32_t second, uint32_t kind) {
  constexpr uint32_t kLastKind = 4;
  if (kind < 1 || kind > kLastKind) return ERR_INVALID_PARAMETER;
  fmtGetThreadState()->documentParams = {first, second, kind};
  return SUCCESS;
}

int32_t WINAPI fmtGetDocumentParams(uint32_t* first, uint32_t* second, uint32_t* kind) {
  const DocumentParams& params = fmtGetThreadState()->documentParams;
  if (first) *first = params.first;
  if (second) *second = params.second;
  if (kind) *kind = params.kind;
  return SUCCESS;
}

}  // namespace vexo
