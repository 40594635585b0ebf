#include "platform/module.h"

#include <dlfcn.h>

#include <array>
#include <string_view>

#include "platform/text.h"

namespace vexo::platform {

HMODULE mainModule() { return static_cast<HMODULE>(dlopen(nullptr, RTLD_LAZY)); }

HMODULE loadModule(const char* file) { return static_cast<HMODULE>(dlopen(file, RTLD_LAZY)); }

// ELF has no calling-convention decoration, so "_name@36" is looked up as "name".
AnyFunction findExport(HMODULE module, const char* name) {
  std::string_view plain = name;
  if (const size_t at = plain.find('@'); at != plain.npos && plain.starts_with('_')) plain = plain.substr(1, at - 1);
  std::array<char, MAX_PATH> symbol{};
  return copyText(symbol, plain) ? reinterpret_cast<AnyFunction>(dlsym(module, symbol.data())) : nullptr;
}

}  // namespace vexo::platform
