// IPropertyPage over a dialog resource of this module.
#pragma once

#include <ocidl.h>

#include <string>

#include "filter/dshow/unknown.h"

namespace vexo {

// Empty when the module has no such string.
std::wstring loadResourceString(UINT id);

class CBasePropertyPage : public SimpleObject<IPropertyPage> {
 public:
  CBasePropertyPage(IUnknown* outer, UINT dialogId, UINT titleId)
      : SimpleObject(outer), dialogId_(dialogId), titleId_(titleId) {}
  ~CBasePropertyPage() override { destroyDialog(); }

  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override;
  STDMETHODIMP Activate(HWND parent, const RECT* area, BOOL modal) override;
  STDMETHODIMP Deactivate() override;
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override;
  STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override;
  STDMETHODIMP Show(UINT command) override;
  STDMETHODIMP Move(const RECT* area) override;
  STDMETHODIMP IsPageDirty() override { return dirty_ ? S_OK : S_FALSE; }
  STDMETHODIMP Apply() override;
  STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

 protected:
  virtual HRESULT OnConnect(IUnknown& object) = 0;
  virtual void OnDisconnect() {}
  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  virtual HRESULT OnApplyChanges() { return S_OK; }

  // As a dialog procedure: FALSE leaves the message to the system. Nothing arrives before OnActivate has filled the
  // controls, or after OnDeactivate.
  virtual INT_PTR OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

  // Null while the page is not active.
  HWND dialog() const { return dialog_; }

  // Also tells the site.
  void setDirty(bool dirty);

 private:
  static INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK frameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR page);
  void destroyDialog();

  const UINT dialogId_;
  const UINT titleId_;
  ComPtr<IPropertyPageSite> site_;
  HWND dialog_ = nullptr;
  HWND frame_ = nullptr;  // the window that holds the dialog
  bool connected_ = false;
  bool dirty_ = false;
};

}  // namespace vexo
