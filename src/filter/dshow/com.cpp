/*
 * Copies text into memory that a COM caller will own, and converts between UTF-16 and the system's
 * 8-bit code page.
 */
#include "filter/dshow/com.h"

#include <cwchar>

namespace vexo {

HRESULT giveBstr(std::wstring_view text, BSTR* result) {
  if (!result) return E_POINTER;
  *result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *result ? S_OK : E_OUTOFMEMORY;
}

HRESULT giveTaskString(std::wstring_view text, LPWSTR* result) {
  if (!result) return E_POINTER;
  *result = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!*result) return E_OUTOFMEMORY;
  (*result)[text.copy(*result, text.size())] = L'\0';
  return S_OK;
}

std::string narrow(const wchar_t* text) {
  const int length = text ? static_cast<int>(std::wcslen(text)) : 0;
  // The first call only measures. The explicit length leaves out the terminator, and a length of 0
  // yields 0, hence an empty string.
  std::string result(WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, result.data(), static_cast<int>(result.size()), nullptr, nullptr);
  return result;
}

std::wstring widen(std::string_view text) {
  const auto length = static_cast<int>(text.size());
  std::wstring result(text.size(), L'\0');
  // The text never needs more UTF-16 units than it has bytes, so one pass is enough: a two-byte
  // character that becomes one unit leaves a surplus of one, which is cut off.
  result.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), length, result.data(), length));
  return result;
}

}  // namespace vexo
