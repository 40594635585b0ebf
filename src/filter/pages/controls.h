// The few things that the pages do to dialog controls.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/windows_types.h"

namespace vexo {

inline void enableControls(HWND dialog, std::initializer_list<int> ids, bool enabled) {
  for (const int id : ids) EnableWindow(GetDlgItem(dialog, id), enabled);
}

inline LRESULT sendToControl(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}

inline bool isChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

inline std::wstring controlText(HWND dialog, int id) {
  std::wstring text(GetWindowTextLengthW(GetDlgItem(dialog, id)) + 1, L'\0');
  text.resize(GetDlgItemTextW(dialog, id, text.data(), static_cast<int>(text.size())));
  return text;
}

// Answers WM_CTLCOLORSTATIC for a hint or a link.
inline INT_PTR paintInBlue(WPARAM deviceContext) {
  SetTextColor(reinterpret_cast<HDC>(deviceContext), RGB(0, 0, 230));
  SetBkMode(reinterpret_cast<HDC>(deviceContext), TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace vexo
