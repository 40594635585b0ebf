#pragma once

#include <cwchar>
#include <optional>

#include "platform/guard.h"
#include "platform/windows_types.h"

namespace vexo {

// An open registry key. A null value name is the key's default value.
class RegistryKey {
 public:
  LSTATUS open(HKEY parent, const wchar_t* path, REGSAM access) {
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(parent, path, 0, access, &key);
    key_.reset(key);
    return status;
  }

  LSTATUS create(HKEY parent, const wchar_t* path) {
    HKEY key = nullptr;
    const LSTATUS status = RegCreateKeyExW(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    key_.reset(key);
    return status;
  }

  HKEY get() const { return key_.get(); }

  // Nothing when the value is missing or is no REG_DWORD.
  std::optional<DWORD> readNumber(const wchar_t* name) const {
    DWORD type = REG_NONE, number = 0, size = sizeof number;
    const LSTATUS status = RegQueryValueExW(get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof number) return std::nullopt;
    return number;
  }

  LSTATUS write(const wchar_t* name, DWORD number) const {
    return RegSetValueExW(get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  }

  LSTATUS write(const wchar_t* name, const wchar_t* text) const {
    const auto size = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof *text);
    return RegSetValueExW(get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
  }

 private:
  Owned<HKEY, RegCloseKey> key_;
};

}  // namespace vexo
