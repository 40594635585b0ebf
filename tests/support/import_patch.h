// Replaces a function that a Windows module imports, for that module alone.
#pragma once

#include <cstring>

#include "platform/windows_types.h"

namespace vexo::test {

// Gives the function that was there, or null when the module does not import the name. Null is the test program.
template <class FunctionPointer>
FunctionPointer patchImport(HMODULE module, const char* name, FunctionPointer replacement) {
  auto* base = reinterpret_cast<uint8_t*>(module ? module : GetModuleHandleA(nullptr));
  const auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports); library->Name != 0; ++library) {
    const auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
    auto* addresses = reinterpret_cast<FunctionPointer*>(base + library->FirstThunk);
    for (size_t i = 0; names[i].u1.AddressOfData != 0; ++i) {
      if (IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal)) continue;
      const auto* entry = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(entry->Name), name) != 0) continue;
      DWORD protection = 0;
      VirtualProtect(&addresses[i], sizeof addresses[i], PAGE_READWRITE, &protection);
      const FunctionPointer previous = addresses[i];
      addresses[i] = replacement;
      VirtualProtect(&addresses[i], sizeof addresses[i], protection, &protection);
      return previous;
    }
  }
  return nullptr;
}

}  // namespace vexo::test
