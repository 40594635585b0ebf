/*
 * Finds the process's main module, loads others by file name and looks up exported functions by
 * name.
 */
#include "platform/module.h"

namespace vexo::platform {

HMODULE mainModule() { return GetModuleHandleA(nullptr); }

HMODULE loadModule(const char* file) { return LoadLibraryA(file); }

AnyFunction findExport(HMODULE module, const char* name) {
  return reinterpret_cast<AnyFunction>(GetProcAddress(module, name));
}

}  // namespace vexo::platform
