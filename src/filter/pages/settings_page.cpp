#include "filter/pages/settings_page.h"

#include "filter/pages/controls.h"
#include "filter/resources/resource.h"

namespace vexo {

void SettingsPage::watchFilter() {
  constexpr UINT kPollMilliseconds = 100;
  wasBusy_ = false;
  followFilter();
  SetTimer(dialog(), timerId_, kPollMilliseconds, nullptr);
}

void SettingsPage::followFilter() {
  const bool busy = isFilterBusy();
  if (std::exchange(wasBusy_, busy) == busy) return;
  enableSettings(!busy);
  InvalidateRect(dialog(), nullptr, FALSE);
}

void SettingsPage::showHintFor(HWND control) {
  const std::wstring hint = control != dialog() ? loadResourceString(GetDlgCtrlID(control)) : L"";
  // Setting the same text at every move of the mouse would flicker.
  if (hint != controlText(dialog(), IDC_STATUS)) SetDlgItemTextW(dialog(), IDC_STATUS, hint.c_str());
}

INT_PTR SettingsPage::OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER: followFilter(); break;
    case WM_SETCURSOR: showHintFor(reinterpret_cast<HWND>(wParam)); break;
    case WM_CTLCOLORSTATIC:
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_STATUS) return paintInBlue(wParam);
      break;
    default: onControlMessage(message, wParam);
  }
  return FALSE;
}

}  // namespace vexo
