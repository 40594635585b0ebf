// A word for the whole process that the file format layer keeps in the kernel: the address of its loader from
// memory. Zero means that it has not been set.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

int32_t WINAPI imgGetFileLayerHook(UserData* out);
int32_t WINAPI imgSetFileLayerHook(const UserData* value);

}  // namespace vexo
