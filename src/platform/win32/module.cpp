#include "platform/module.h"

namespace vexo::platform {

HMODULE mainModule() { return GetModuleHandleA(nullptr); }

AnyFunction findExport(HMODULE module, const char* name) {
  return reinterpret_cast<AnyFunction>(GetProcAddress(module, name));
}

}  // namespace vexo::platform
