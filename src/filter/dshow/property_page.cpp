#include "filter/dshow/property_page.h"

#include <commctrl.h>
#include <prsht.h>

#include "kernel/base/thread_settings.h"

namespace vexo {
namespace {

HWND createDialog(UINT id, HWND parent, DLGPROC procedure) {
  return CreateDialogParamA(toolkitModule(), MAKEINTRESOURCEA(id), parent, procedure, 0);
}

}  // namespace

std::wstring loadResourceString(UINT id) {
  wchar_t text[MAX_PATH];
  return {text, static_cast<size_t>(LoadStringW(toolkitModule(), id, text, MAX_PATH))};
}

INT_PTR CALLBACK CBasePropertyPage::dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrA(window, DWLP_USER));
  return page ? guarded(INT_PTR{FALSE}, [&] { return page->OnReceiveMessage(message, wParam, lParam); }) : FALSE;
}

// Some property frames close on OK without calling Apply, so the page takes the sheet's own notice of it as well. Where
// the frame calls Apply too, that finds the page clean. A page that refuses its controls keeps the sheet open.
// A frame that gives each page a window of its own may size it to the largest page without a Move, and the dialog
// then grows with it, so that no strip of another colour shows beside a smaller page.
LRESULT CALLBACK CBasePropertyPage::frameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                   DWORD_PTR page) {
  auto& self = *reinterpret_cast<CBasePropertyPage*>(page);
  const bool isApply = message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY;
  if (isApply && self.Apply() == S_FALSE) return PSNRET_INVALID_NOCHANGEPAGE;
  if (message == WM_SIZE && self.dialog_) {
    POINT origin{};
    MapWindowPoints(self.dialog_, window, &origin, 1);
    if (origin.x == 0 && origin.y == 0) MoveWindow(self.dialog_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void CBasePropertyPage::destroyDialog() {
  if (!dialog_) return;
  if (frame_) RemoveWindowSubclass(std::exchange(frame_, nullptr), frameProcedure, reinterpret_cast<UINT_PTR>(this));
  SetWindowLongPtrA(dialog_, DWLP_USER, 0);
  // A frame that looks for its next control inside a dying page can loop for ever.
  SetWindowLongA(dialog_, GWL_EXSTYLE, GetWindowLongA(dialog_, GWL_EXSTYLE) & ~WS_EX_CONTROLPARENT);
  DestroyWindow(std::exchange(dialog_, nullptr));
}

void CBasePropertyPage::setDirty(bool dirty) {
  dirty_ = dirty;
  if (site_) site_->OnStatusChange(dirty ? PROPPAGESTATUS_DIRTY : PROPPAGESTATUS_CLEAN);
}

STDMETHODIMP CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
  if (site && site_) return E_UNEXPECTED;
  site_ = ComPtr(site);
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND parent, const RECT* area, BOOL) {
  if (!area) return E_POINTER;
  if (!connected_ || dialog_) return E_UNEXPECTED;
  dialog_ = createDialog(dialogId_, parent, dialogProcedure);
  if (!dialog_) return E_OUTOFMEMORY;
  return comGuarded([&] {
    ScopeExit undo([this] { destroyDialog(); });
    OnActivate();
    undo.dismiss();
    SetWindowLongPtrA(dialog_, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
    const auto self = reinterpret_cast<UINT_PTR>(this);
    if (SetWindowSubclass(parent, frameProcedure, self, self)) frame_ = parent;
    Move(area);
    return Show(SW_SHOWNORMAL);
  });
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
  if (!dialog_) return E_UNEXPECTED;
  return comGuarded([&] {
    const ScopeExit destroy([this] { destroyDialog(); });
    OnDeactivate();
    return S_OK;
  });
}

// The size in pixels depends on the dialog's font, so a dialog is made to be measured.
STDMETHODIMP CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  const Owned<HWND, DestroyWindow> measured(createDialog(dialogId_, GetDesktopWindow(), dialogProcedure));
  RECT area{};
  if (!measured || !GetWindowRect(measured.get(), &area)) return E_OUTOFMEMORY;
  *info = {.cb = sizeof *info, .size = {area.right - area.left, area.bottom - area.top}};
  return comGuarded([&] { return giveTaskString(loadResourceString(titleId_), &info->pszTitle); });
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count > 1) return E_UNEXPECTED;
  if (count == 1 && (!objects || !*objects)) return E_POINTER;
  // An active page works on its object, so it goes first.
  if (dialog_) Deactivate();
  if (std::exchange(connected_, false)) OnDisconnect();
  if (count == 0) return S_OK;
  const HRESULT result = comGuarded([&] { return OnConnect(**objects); });
  connected_ = SUCCEEDED(result);
  return result;
}

STDMETHODIMP CBasePropertyPage::Show(UINT command) {
  if (!dialog_) return E_UNEXPECTED;
  if (command != SW_SHOW && command != SW_SHOWNORMAL && command != SW_HIDE) return E_INVALIDARG;
  ShowWindow(dialog_, static_cast<int>(command));
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(const RECT* area) {
  if (!area) return E_POINTER;
  if (!dialog_) return E_UNEXPECTED;
  MoveWindow(dialog_, area->left, area->top, area->right - area->left, area->bottom - area->top, TRUE);
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::Apply() {
  if (!connected_) return E_UNEXPECTED;
  if (!dirty_) return S_OK;
  const HRESULT result = comGuarded([&] { return OnApplyChanges(); });
  if (SUCCEEDED(result)) dirty_ = false;
  return result;
}

}  // namespace vexo
