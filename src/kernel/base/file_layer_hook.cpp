#include "kernel/base/file_layer_hook.h"

#include "platform/result.h"

namespace vexo {
namespace {

constinit UserData fileLayerHook = 0;

}  // namespace

int32_t WINAPI imgGetFileLayerHook(UserData* out) {
  if (!out) return ERR_INVALID_PARAMETER;
  if (fileLayerHook == 0) return ERR_HOOK_NOT_SET;
  *out = fileLayerHook;
  return SUCCESS;
}

int32_t WINAPI imgSetFileLayerHook(const UserData* value) {
  if (!value) return ERR_INVALID_PARAMETER;
  fileLayerHook = *value;
  return SUCCESS;
}

}  // namespace vexo
