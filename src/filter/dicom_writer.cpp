#include "filter/dicom_writer.h"

#include <algorithm>
#include <cwchar>

#include "filter/pages/pages.h"
#include "filter/settings/stored_settings.h"
#include "platform/text.h"

namespace vexo {

HRESULT CDICOMWrt::CreateInstance(IUnknown* outer, ComPtr<IUnknown>& ownUnknown) {
  auto* writer = new CDICOMWrt(outer);
  *ownUnknown.put() = writer->ownUnknown();
  return writer->state_.readyEvent ? S_OK : E_OUTOFMEMORY;
}

CDICOMWrt::CDICOMWrt(IUnknown* outer) : ComObject(outer), filter_(controllingUnknown(), state_) {
  state_.settings.set(LoadCompressionSettings());
}

// A host may let the filter go while it runs, and the frames that it took are then saved as at Stop.
CDICOMWrt::~CDICOMWrt() {
  comGuarded([&] {
    filter_.endOnRelease();
    return S_OK;
  });
  SaveCompressionSettings(state_.settings.get());
}

// It takes no filter lock, which Stop holds for as long as it saves.
HRESULT CDICOMWrt::NonDelegatingQueryInterface(REFIID id, void** result) {
  if (id == __uuidof(IFilterNameInfo)) return handOut<IFilterNameInfo>(this, result);
  if (id == IID_IFileSinkFilter && !fileSinkGiven_.exchange(true)) return handOut<IFileSinkFilter>(this, result);
  if (id == IID_IPersistStream) return handOut<IPersistStream>(this, result);
  if (id == IID_IBaseFilter || id == IID_IMediaFilter || id == IID_IPersist) {
    return handOut<IBaseFilter>(&filter_, result);
  }
  if (id == __uuidof(IVXDicWrtDisp) || id == IID_IDispatch) return handOut<IVXDicWrtDisp>(this, result);
  if (id == __uuidof(IFilterInfoDisp)) return handOut<IFilterInfoDisp>(this, result);
  if (id == IID_ISpecifyPropertyPages) return handOut<ISpecifyPropertyPages>(this, result);
  if (id == __uuidof(ICompressionSettings)) return handOut<ICompressionSettings>(this, result);
  if (id != IID_IMediaPosition && id != IID_IMediaSeeking) return E_NOINTERFACE;
  return positionPassThru_.query(controllingUnknown(), &filter_.inputPin(), id, result);
}

STDMETHODIMP CDICOMWrt::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) {
  if (!name) return E_POINTER;
  return std::wcslen(name) > MAX_PATH ? HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) : setOutputFile(name);
}

STDMETHODIMP CDICOMWrt::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* type) {
  if (type) *type = {};
  return comGuarded([&] { return giveTaskString(widen(textOf(state_.files.get().outputFileName)), name); });
}

// The main page names the files, which an application that saves its own data set has no use for.
STDMETHODIMP CDICOMWrt::GetPages(CAUUID* pages) {
  constexpr CLSID kPages[] = {CLSID_DICOMWrtMainPage, CLSID_DICOMWrtCompressionPage, CLSID_DICOMWrtAboutPage};
  if (!pages) return E_FAIL;
  const auto offered = std::span(kPages).subspan(state_.autoSave ? 0 : 1);
  *pages = {.pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof kPages))};
  if (!pages->pElems) return E_OUTOFMEMORY;
  pages->cElems = static_cast<ULONG>(offered.size());
  std::ranges::copy(offered, pages->pElems);
  return S_OK;
}

STDMETHODIMP CDICOMWrt::GetName(BSTR* name) { return giveBstr(kFilterDisplayName, name); }

}  // namespace vexo
