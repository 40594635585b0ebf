#include "fileformat/state/options.h"

#include "fileformat/state/thread_state.h"

namespace vexo {
namespace {

using fileformat::hasWrongSize;
using fileformat::orDefault;

template <class Options>
int32_t initOptions(Options* options, uint32_t size) {
  if (!options) return ERR_INVALID_PARAMETER;
  if (size != sizeof(Options)) return ERR_STRUCT_SIZE;
  *options = {};
  return SUCCESS;
}

template <class Options>
int32_t getOptions(const Options& held, Options* out, uint32_t size) {
  if (size != sizeof(Options)) return ERR_STRUCT_SIZE;
  if (!out) return ERR_INVALID_PARAMETER;
  *out = held;
  return SUCCESS;
}

template <class Options>
int32_t setOptions(Options& held, const Options* options) {
  if (hasWrongSize(options)) return ERR_STRUCT_SIZE;
  held = orDefault(options);
  return SUCCESS;
}

}  // namespace

int32_t WINAPI fmtInitLoadOptions(LoadOptions* options, uint32_t size) { return initOptions(options, size); }

int32_t WINAPI fmtInitSaveOptions(SaveOptions* options, uint32_t size) { return initOptions(options, size); }

void WINAPI fmtLoadOptionsFromSave(LoadOptions* options, const SaveOptions* saveOptions) {
  if (options) *options = {.page = orDefault(saveOptions).page};
}

int32_t WINAPI fmtGetRenderOptions(RenderOptions* out, uint32_t size) {
  return getOptions(fmtGetThreadState()->renderOptions, out, size);
}

int32_t WINAPI fmtSetRenderOptions(const RenderOptions* options) {
  return setOptions(fmtGetThreadState()->renderOptions, options);
}

int32_t WINAPI fmtGetPageOptions(PageOptions* out, uint32_t size) {
  return getOptions(fmtGetThreadState()->pageOptions, out, size);
}

int32_t WINAPI fmtSetPageOptions(const PageOptions* options) {
  return setOptions(fmtGetThreadState()->pageOptions, options);
}

int32_t WINAPI fmtGetDpiOptions(DpiOptions* out, uint32_t size) {
  return getOptions(fmtGetThreadState()->dpiOptions, out, size);
}

int32_t WINAPI fmtSetDpiOptions(const DpiOptions* options) {
  return setOptions(fmtGetThreadState()->dpiOptions, options);
}

int32_t WINAPI fmtGetJ2kFileOptions(J2kFileOptions* out, uint32_t size) {
  return getOptions(fmtGetThreadState()->j2kOptions, out, size);
}

int32_t WINAPI fmtSetJ2kFileOptions(const J2kFileOptions* options) {
  if (hasWrongSize(options)) return ERR_STRUCT_SIZE;
  if (const int32_t code = fmtCheckJ2kFileOptions(&orDefault(options)); code != SUCCESS) return code;
  return setOptions(fmtGetThreadState()->j2kOptions, options);
}

int32_t WINAPI fmtGetDefaultJ2kFileOptions(J2kFileOptions* out, uint32_t size) { return getOptions({}, out, size); }

}  // namespace vexo
