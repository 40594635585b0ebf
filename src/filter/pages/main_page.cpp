// The template file, the output file and the default class.
#include <ole2.h>
// The common dialogs need the declarations above.
#include <commdlg.h>

#include <algorithm>
#include <optional>

#include "filter/dshow/com_server.h"
#include "filter/pages/controls.h"
#include "filter/pages/pages.h"
#include "filter/pages/settings_page.h"
#include "filter/resources/resource.h"
#include "filter/settings/dicom_classes.h"
#include "vxdicwrt.h"

namespace vexo {
namespace {

struct FileDialog {
  BOOL(WINAPI* show)(OPENFILENAMEW*);
  const wchar_t* filter;
  const wchar_t* defaultExtension;
  DWORD flags;
};

std::optional<std::wstring> askForFile(HWND owner, const FileDialog& kind) {
  wchar_t name[MAX_PATH] = {};
  OPENFILENAMEW request{.lStructSize = sizeof request,
                        .hwndOwner = owner,
                        .lpstrFilter = kind.filter,
                        .nFilterIndex = 1,
                        .lpstrFile = name,
                        .nMaxFile = MAX_PATH,
                        .Flags = kind.flags | OFN_PATHMUSTEXIST | OFN_LONGNAMES | OFN_ENABLESIZING | OFN_NOCHANGEDIR,
                        .lpstrDefExt = kind.defaultExtension};
  if (!kind.show(&request)) return std::nullopt;
  return name;
}

// Tries the name, and leaves no file behind that was not there.
void probeOutputFile(const std::wstring& name) {
  HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  CloseHandle(file);
  if (created) DeleteFileW(name.c_str());
}

class CDICOMWrtMainPage final : public SettingsPage {
 public:
  explicit CDICOMWrtMainPage(IUnknown* outer) : SettingsPage(outer, IDD_MAIN_PAGE, IDS_MAIN_TITLE, /*timerId=*/1) {}

 private:
  using NameGetter = decltype(&IVXDicWrtDisp::get_OutputFileName);
  using NameSetter = decltype(&IVXDicWrtDisp::put_OutputFileName);

  HRESULT OnConnect(IUnknown& object) override {
    filterDisp_ = queryInterface<IVXDicWrtDisp>(&object);
    if (!filterDisp_) return E_NOINTERFACE;
    templateName_ = getName(&IVXDicWrtDisp::get_DICOMTemplateFile);
    outputName_ = getName(&IVXDicWrtDisp::get_OutputFileName);
    return S_OK;
  }

  void OnActivate() override {
    SetDlgItemTextW(dialog(), IDC_TEMPLATE_NAME, templateName_.c_str());
    SetDlgItemTextW(dialog(), IDC_OUTPUT_NAME, outputName_.c_str());
    fillClassList();
    watchFilter();
  }

  // The page holds its choices itself, so they are applied also when another page is in front.
  HRESULT OnApplyChanges() override {
    putName(&IVXDicWrtDisp::put_DICOMTemplateFile, templateName_);
    putName(&IVXDicWrtDisp::put_OutputFileName, outputName_);
    if (classIndex_ != CB_ERR) filterDisp_->put_DefaultDICOMClass(kDicomClasses[classIndex_].code);
    return S_OK;
  }

  bool isFilterBusy() override {
    VARIANT_BOOL streaming = VARIANT_FALSE;
    filterDisp_->get_InputPinStreamingState(&streaming);
    return streaming != VARIANT_FALSE;
  }

  void enableSettings(bool enabled) override {
    enableControls(dialog(), {IDC_BROWSE_TEMPLATE, IDC_BROWSE_OUTPUT, IDC_TEMPLATE_NAME, IDC_OUTPUT_NAME, IDC_CLASS},
                   enabled);
  }

  void onControlMessage(UINT message, WPARAM wParam) override {
    if (message != WM_COMMAND) return;
    switch (LOWORD(wParam)) {
      case IDC_BROWSE_TEMPLATE: return browseForTemplate();
      case IDC_BROWSE_OUTPUT: return browseForOutput();
      case IDC_TEMPLATE_NAME: return take(templateName_, controlText(dialog(), IDC_TEMPLATE_NAME));
      case IDC_OUTPUT_NAME: return take(outputName_, controlText(dialog(), IDC_OUTPUT_NAME));
      case IDC_CLASS: return take(classIndex_, sendToControl(dialog(), IDC_CLASS, CB_GETCURSEL));
    }
  }

  std::wstring getName(NameGetter get) {
    BSTR name = nullptr;
    (filterDisp_.get()->*get)(&name);
    const Bstr owner(name);
    return name ? name : L"";
  }

  void putName(NameSetter put, const std::wstring& name) {
    if (const Bstr copy{SysAllocString(name.c_str())}) (filterDisp_.get()->*put)(copy.get());
  }

  void fillClassList() {
    INT current = -1;
    filterDisp_->get_DefaultDICOMClass(&current);
    const bool hasChoiceOfItsOwn = IsPageDirty() == S_OK;
    for (size_t row = 0; row < kDicomClasses.size(); ++row) {
      const auto text = reinterpret_cast<LPARAM>(kDicomClasses[row].name);
      if (sendToControl(dialog(), IDC_CLASS, CB_INSERTSTRING, row, text) < 0) MessageBoxA(dialog(), "", "", MB_OK);
      if (kDicomClasses[row].code == current && !hasChoiceOfItsOwn) classIndex_ = static_cast<LRESULT>(row);
    }
    sendToControl(dialog(), IDC_CLASS, CB_SETCURSEL, classIndex_);
  }

  template <class Value>
  void take(Value& held, Value shown) {
    if (shown == held) return;
    held = std::move(shown);
    setDirty(true);
  }

  void showChosenFile(int edit, std::wstring& held, const std::wstring& name) {
    held = name;
    SetDlgItemTextW(dialog(), edit, name.c_str());
    setDirty(true);
  }

  void browseForTemplate() {
    const auto name = askForFile(
        dialog(), {GetOpenFileNameW, L"DICOM(*.Dic;*.dcm)\0*.Dic;*.dcm\0All(*.*)\0*.*\0", nullptr, OFN_FILEMUSTEXIST});
    if (name) showChosenFile(IDC_TEMPLATE_NAME, templateName_, *name);
  }

  void browseForOutput() {
    const auto name = askForFile(dialog(), {GetSaveFileNameW, L"DICOM(*.Dic)\0*.Dic\0All(*.*)\0*.*\0", L"Dic",
                                            OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT});
    if (!name) return;
    probeOutputFile(*name);
    showChosenFile(IDC_OUTPUT_NAME, outputName_, *name);
  }

  ComPtr<IVXDicWrtDisp> filterDisp_;
  std::wstring templateName_;
  std::wstring outputName_;
  LRESULT classIndex_ = CB_ERR;
};

}  // namespace

HRESULT createMainPage(IUnknown* outer, ComPtr<IUnknown>& ownUnknown) {
  return createObject<CDICOMWrtMainPage>(outer, ownUnknown);
}

}  // namespace vexo
