// The compression and its quality. Leaving the page applies its controls, even when the sheet is cancelled.
#include <ole2.h>
// The common controls need the declarations above.
#include <commctrl.h>

#include "filter/dshow/com_server.h"
#include "filter/pages/compression_controls.h"
#include "filter/pages/controls.h"
#include "filter/pages/pages.h"
#include "filter/pages/settings_page.h"
#include "filter/resources/resource.h"
#include "vxdicwrt.h"

namespace vexo {
namespace {

class CDICOMWrtCompressionPage final : public SettingsPage {
 public:
  explicit CDICOMWrtCompressionPage(IUnknown* outer)
      : SettingsPage(outer, IDD_COMPRESSION_PAGE, IDS_COMPRESSION_TITLE, /*timerId=*/7) {
    const INITCOMMONCONTROLSEX trackbar{sizeof trackbar, ICC_BAR_CLASSES};
    InitCommonControlsEx(&trackbar);
  }

 private:
  HRESULT OnConnect(IUnknown& object) override {
    filter_ = queryInterface<ICompressionSettings>(&object);
    if (!filter_) return E_NOINTERFACE;
    LONG format = 0, quality = 0;
    ULONG flags = 0;
    filter_->get_Format(&format);
    filter_->get_QFactor(&quality);
    filter_->get_Flags(&flags);
    filter_->get_CompFlags(&capabilityFlags_);
    if (format == FMT_J2K && quality == 0) format = FORMAT_LOSSLESS_J2K;
    pageSettings_ = {.Format = format, .QFactor = quality, .Flags = flags};
    return S_OK;
  }

  void OnDisconnect() override {
    putSettings();
    filter_ = {};
  }

  void OnActivate() override {
    SetupCompressionControls(dialog(), &pageSettings_, capabilityFlags_);
    watchFilter();
    setDirty(false);
  }

  void OnDeactivate() override { OnApplyChanges(); }

  // Without its dialog the page has nothing to read: it was applied when it was left.
  HRESULT OnApplyChanges() override {
    if (!dialog()) return S_OK;
    if (!ReadCompressionControls(dialog(), pageSettings_, READ_WITHOUT_PAGE_FLAG | READ_AND_SAVE)) return S_FALSE;
    putSettings();
    return S_OK;
  }

  bool isFilterBusy() override {
    LONG state = State_Stopped;
    filter_->GetFilterState(&state);
    return state != State_Stopped;
  }

  void enableSettings(bool enabled) override {
    enableControls(dialog(), {IDC_ENABLE, IDC_FORMAT, IDC_QUALITY_SLIDER, IDC_QUALITY}, enabled);
  }

  void onControlMessage(UINT message, WPARAM wParam) override {
    if (HandleCompressionCommand(dialog(), message, wParam)) setDirty(true);
  }

  void putSettings() {
    const CompressionSettings settings = asFilterSettings(pageSettings_);
    filter_->put_Format(settings.Format);
    filter_->put_QFactor(settings.QFactor);
    filter_->put_Flags(settings.Flags);
  }

  ComPtr<ICompressionSettings> filter_;
  CompressionSettings pageSettings_;
  ULONG capabilityFlags_ = 0;
};

}  // namespace

HRESULT createCompressionPage(IUnknown* outer, ComPtr<IUnknown>& ownUnknown) {
  return createObject<CDICOMWrtCompressionPage>(outer, ownUnknown);
}

}  // namespace vexo
