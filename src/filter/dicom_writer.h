// The filter's COM object. It answers for every interface, and leaves the work to the filter, the pin and the recorder.
#pragma once

#include <ocidl.h>

#include "filter/dshow/dispatch.h"
#include "filter/dshow/persist_stream.h"
#include "filter/dshow/position_pass_through.h"
#include "filter/dshow/unknown.h"
#include "filter/writer_filter.h"
#include "filter/writer_state.h"
#include "vxdicwrt.h"

namespace vexo {

// Each group of methods is implemented in the file that its heading names.
class CDICOMWrt final
    : public ComObject<IFileSinkFilter, ISpecifyPropertyPages, IFilterNameInfo, CPersistStream,
                       Dispatch<IFilterInfoDisp>, Dispatch<ICompressionSettings>, Dispatch<IVXDicWrtDisp>> {
 public:
  // The signature is that of CFactoryTemplate::create, so a class table can point here and
  // ClassFactory can call it. On success ownUnknown must hold an object, because the factory
  // queries through it without a test for null.
  static HRESULT CreateInstance(IUnknown* outer, ComPtr<IUnknown>& ownUnknown);
  // A null outer means that the object stands alone. Otherwise it is the aggregating object, on
  // which COM's rule forbids a counted reference, since the two would then keep each other alive.
  explicit CDICOMWrt(IUnknown* outer);
  ~CDICOMWrt() override;

  // ---- dicom_writer.cpp: IFileSinkFilter, ISpecifyPropertyPages, IFilterNameInfo

  STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) override;
  // This interface passes its string in the task allocator's memory, whereas GetName passes a
  // BSTR. Callers free the two differently, so giveTaskString and giveBstr are not interchangeable
  // here.
  STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* type) override;
  STDMETHODIMP GetPages(CAUUID* pages) override;
  STDMETHODIMP GetName(BSTR* name) override;

  // ---- automation/writer_dispatch.cpp: IVXDicWrtDisp

  STDMETHODIMP get_DICOMTemplateFile(BSTR* name) override;
  STDMETHODIMP put_DICOMTemplateFile(BSTR name) override;
  STDMETHODIMP get_OutputFileName(BSTR* name) override;
  // A BSTR may be null to mean an empty string, so setOutputFile has to reckon with a null name.
  STDMETHODIMP put_OutputFileName(BSTR name) override { return setOutputFile(name); }
  STDMETHODIMP get_InputPinStreamingState(VARIANT_BOOL* streaming) override;
  STDMETHODIMP get_DicomDS(LONG_PTR* dataSet) override;
  STDMETHODIMP get_DefaultDICOMClass(INT* dicomClass) override;
  STDMETHODIMP put_DefaultDICOMClass(INT dicomClass) override;
  STDMETHODIMP get_CompressionFormat(INT* compression) override;
  STDMETHODIMP put_CompressionFormat(INT compression) override;
  STDMETHODIMP get_CompressionQuality(INT* quality) override;
  STDMETHODIMP put_CompressionQuality(INT quality) override;
  STDMETHODIMP SetDicomDS(LONG_PTR dataSet, LONG_PTR pixelData, INT autoSave, INT copy) override;
  STDMETHODIMP LockDicomDS(INT lock) override;

  // ---- automation/compression_dispatch.cpp: ICompressionSettings, and the settings in IFilterInfoDisp

  STDMETHODIMP get_Format(LONG* format) override;
  STDMETHODIMP put_Format(LONG format) override;
  STDMETHODIMP get_QFactor(LONG* quality) override;
  STDMETHODIMP put_QFactor(LONG quality) override;
  STDMETHODIMP get_Flags(ULONG* flags) override;
  STDMETHODIMP put_Flags(ULONG flags) override;
  STDMETHODIMP get_CompFlags(ULONG* capabilities) override;
  STDMETHODIMP SaveSettingsToIni(BSTR file) override;
  STDMETHODIMP LoadSettingsFromIni(BSTR file) override;
  STDMETHODIMP LoadSettingsFromRegistry() override;
  STDMETHODIMP SaveSettingsToRegistry() override;
  STDMETHODIMP SetCompression(const CompressionRecord* record) override;
  STDMETHODIMP GetCompression(CompressionRecord* record, LONG* size) override;

  // ---- automation/filter_info_dispatch.cpp: the rest of IFilterInfoDisp

  STDMETHODIMP GetFilterName(BSTR* name) override { return GetName(name); }
  // Reads the atomic state without the filter lock, so the caller does not wait while Stop holds
  // that lock. The number is FILTER_STATE's own: 0 stopped, 1 paused, 2 running.
  STDMETHODIMP GetFilterState(LONG* state) override { return giveValue(filter_.state(), state); }
  // The count is fixed at one, so a caller that loops over it asks the methods below for index 0
  // alone.
  STDMETHODIMP GetInputPinCount(LONG* count) override { return giveValue(1, count); }
  STDMETHODIMP GetInputPinName(LONG index, BSTR* name) override;
  STDMETHODIMP IsInputPinConnected(LONG index, VARIANT_BOOL* connected) override;
  STDMETHODIMP GetInputPinKind(LONG index, LONG* kind) override;
  STDMETHODIMP GetConnectedWidth(LONG index, LONG* width) override;
  STDMETHODIMP GetConnectedHeight(LONG index, LONG* height) override;
  STDMETHODIMP GetConnectedBitCount(LONG index, LONG* bitCount) override;

  // With a count of zero no index can be valid, so the indexed getters below fail whatever they
  // are given and leave the caller's variable untouched.
  STDMETHODIMP GetOutputPinCount(LONG* count) override { return giveValue(0, count); }
  STDMETHODIMP GetOutputPinName(LONG, BSTR*) override { return E_UNEXPECTED; }
  STDMETHODIMP IsOutputPinConnected(LONG, VARIANT_BOOL*) override { return E_UNEXPECTED; }
  STDMETHODIMP GetOutputPinKind(LONG, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetOutputWidth(LONG, LONG*) override { return E_UNEXPECTED; }
  STDMETHODIMP GetOutputHeight(LONG, LONG*) override { return E_UNEXPECTED; }
  STDMETHODIMP GetOutputBitCount(LONG, LONG*) override { return E_UNEXPECTED; }

  // The base interface declares these slots. The unused parameters must stay: they make each
  // override match, and in a 32-bit build the called method removes its own arguments from the
  // stack, so their number is part of the contract.
  STDMETHODIMP Reserved29(LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved30(LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved31(LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved32(LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved33(LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved34(LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved35() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved36(LONG_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved37(LONG_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved38(LONG_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved39(LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved40(LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved41(LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved42(LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }

  // ---- automation/persistence.cpp: IPersistStream

  STDMETHODIMP GetClassID(CLSID* classId) override { return filter_.GetClassID(classId); }

 private:
  // Being private here does not hide these from the base class, which can still call them through
  // its own virtual declarations.
  uint32_t GetSoftwareVersion() override { return 0; }
  uint32_t SizeMax() override;
  HRESULT WriteToStream(IStream& stream) override;
  HRESULT ReadFromStream(IStream& stream) override;

  // IBaseFilter is not among this class's bases, so a cast of this object cannot give it. An
  // answer for such an interface has to come from a member.
  HRESULT NonDelegatingQueryInterface(REFIID id, void** result) override;
  HRESULT setOutputFile(const wchar_t* name);
  // The pointer to member picks which path of RecordingFiles is set, so one body can serve several
  // file names.
  HRESULT setFile(Path RecordingFiles::*field, const Path& name);
  // Field is deduced from the member that is passed: biWidth makes it LONG and biBitCount makes it
  // WORD. The result is a LONG in either case.
  template <class Field>
  HRESULT getConnected(LONG index, Field BITMAPINFOHEADER::*field, LONG* value);

  // Members are built in this order and destroyed in reverse, so the state exists before the
  // filter and outlives it. Keep it first.
  WriterState state_;
  CDICOMWrtFilter filter_;
  CPosPassThru positionPassThru_;
  // Atomic because the server is registered with the threading model Both, which lets calls arrive
  // on different threads without COM putting them in turn.
  std::atomic<bool> fileSinkGiven_ = false;
};

// The inline makes all sources that include this header share one array instead of each having its
// own.
inline constexpr wchar_t kFilterDisplayName[] = L"VEXO DICOM Writer Filter";

}  // namespace vexo
