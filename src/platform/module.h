// Entry points that are bound by name at run time.
#pragma once

#include "platform/windows_types.h"

namespace vexo::platform {

// The program that was started, as opposed to the libraries that it loaded.
HMODULE mainModule();

// Null when it cannot be loaded.
HMODULE loadModule(const char* file);

using AnyFunction = void (*)();

// Null when the module exports no such name.
AnyFunction findExport(HMODULE module, const char* name);

template <class FunctionPointer>
FunctionPointer findExportAs(HMODULE module, const char* name) {
  return reinterpret_cast<FunctionPointer>(findExport(module, name));
}

}  // namespace vexo::platform
