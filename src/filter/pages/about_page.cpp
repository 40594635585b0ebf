// The product's name, the maker's notice and the link to the product's web page.
#include <ole2.h>
// The shell needs the declarations above.
#include <shellapi.h>

#include "branding.h"
#include "filter/dshow/com_server.h"
#include "filter/dshow/property_page.h"
#include "filter/pages/controls.h"
#include "filter/pages/pages.h"
#include "filter/resources/resource.h"
#include "vxdicwrt.h"

namespace vexo {
namespace {

std::string displayNameOf(IUnknown& object) {
  const auto info = queryInterface<IFilterNameInfo>(queryInterface<IBaseFilter>(&object).get());
  BSTR name = nullptr;
  if (!info || FAILED(info->GetName(&name))) return "VEXO Multimedia Processor";
  return narrow(Bstr(name).get()).substr(0, MAX_PATH - 1);
}

// The name is whatever object the page was given says, so it must not be able to add to the address.
std::string percentEncoded(std::string_view text) {
  constexpr std::string_view kUnreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string encoded;
  for (const char character : text) {
    const auto byte = static_cast<uint8_t>(character);
    if (kUnreserved.find(character) != kUnreserved.npos) {
      encoded += character;
    } else {
      encoded += {'%', kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
  }
  return encoded;
}

class CDICOMWrtAboutPage final : public CBasePropertyPage {
 public:
  explicit CDICOMWrtAboutPage(IUnknown* outer) : CBasePropertyPage(outer, IDD_ABOUT_PAGE, IDS_ABOUT_TITLE) {}

 private:
  HRESULT OnConnect(IUnknown& object) override {
    displayName_ = displayNameOf(object);
    linkAddress_ = VEXO_PORTAL_ADDRESS + percentEncoded(displayName_) + "&Dest=/video-codec.htm";
    return S_OK;
  }

  void OnActivate() override {
    linkPressed_ = false;
    SetDlgItemTextA(dialog(), IDC_DISPLAY_NAME, displayName_.c_str());
  }

  INT_PTR OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETCURSOR) return followMouse(isLink(wParam), HIWORD(lParam));
    if (message == WM_CTLCOLORSTATIC && isLink(lParam)) return paintInBlue(wParam);
    return FALSE;
  }

  bool isLink(UINT_PTR window) const { return reinterpret_cast<HWND>(window) == GetDlgItem(dialog(), IDC_LINK); }

  // Off the link the system puts the ordinary cursor back.
  INT_PTR followMouse(bool overLink, UINT mouseMessage) {
    if (mouseMessage == WM_LBUTTONDOWN) linkPressed_ = overLink;
    if (mouseMessage == WM_LBUTTONUP && std::exchange(linkPressed_, false) && overLink) {
      ShellExecuteA(nullptr, "open", linkAddress_.c_str(), nullptr, "", SW_SHOWNORMAL);
    }
    if (!overLink) return FALSE;
    SetCursor(LoadCursor(nullptr, IDC_HAND));
    SetWindowLongPtrA(dialog(), DWLP_MSGRESULT, TRUE);
    return TRUE;
  }

  std::string displayName_;
  std::string linkAddress_;
  bool linkPressed_ = false;
};

}  // namespace

HRESULT createAboutPage(IUnknown* outer, ComPtr<IUnknown>& ownUnknown) {
  return createObject<CDICOMWrtAboutPage>(outer, ownUnknown);
}

}  // namespace vexo
