// Following the shell's shortcut files. Windows only.
#pragma once

#include <cstdint>

#include "platform/windows_types.h"

namespace vexo {

// `target` has room for MAX_PATH characters. ERR_INVALID_FORMAT unless the link leads to a file; 0 when COM cannot be
// started.
int32_t WINAPI fmtResolveShortcut(const char* linkFile, char* target);

// COM is loaded only when a shortcut is first met, and let go with the layer's last thread.
void fmtBindOle32();
void fmtUnbindOle32();

}  // namespace vexo
