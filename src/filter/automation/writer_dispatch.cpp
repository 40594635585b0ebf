// IVXDicWrtDisp: the files, the class, the compression and the application's own data set.
#include <mutex>

#include "filter/dicom_writer.h"
#include "filter/messages.h"
#include "filter/settings/dicom_classes.h"
#include "platform/text.h"

namespace vexo {
namespace {

// These are positive, so callers compare with S_OK.
constexpr HRESULT kTemplateNotOpened = 3000;
constexpr HRESULT kTemplateNotDicom = 3001;

// Nothing, after a message, when the name does not fit in the 8-bit code page.
std::optional<Path> pathOf(const wchar_t* name) {
  Path path;
  if (copyText(path, narrow(name))) return path;
  showError("File name exceeds 260 character", "VEXO DICOM File Writer");
  return std::nullopt;
}

HRESULT givePath(const Path& path, BSTR* name) {
  return name ? comGuarded([&] { return giveBstr(widen(textOf(path)), name); }) : S_FALSE;
}

HRESULT checkTemplate(const Path& name) {
  constexpr std::string_view kPrefix = "DICM";
  const char* problem = nullptr;
  {
    const platform::File file(name.data(), {.sharing = platform::Sharing::none});
    if (!file) return kTemplateNotOpened;
    std::array<char, kPrefix.size()> prefix{};
    if (platform::seekFile(file.get(), DCM_PREAMBLE_BYTES, platform::Origin::begin) < 0) {
      problem = "The input template file is not a DICOM file";
    } else if (platform::readFile(file.get(), prefix.data(), prefix.size()) < 0 || textOf(prefix) != kPrefix) {
      problem = "The input template file is not a DICOM file\nor can't read file";
    }
  }
  if (problem) showError(problem);
  return problem ? kTemplateNotDicom : S_OK;
}

bool hasQuality(int32_t format) { return format == FMT_JPEG_444 || format == FMT_JPEG_422 || format == FMT_J2K; }

void choose(CompressionSettings& settings, DICOMCOMPRESSION compression) {
  const auto lossy = [&](int32_t fallback) { return isLossyQuality(settings.QFactor) ? settings.QFactor : fallback; };
  const auto take = [&](int32_t format, int32_t quality) {
    settings.Format = format;
    settings.QFactor = quality;
  };
  switch (compression) {
    case COMP_UNCOMPRESSED: return take(FORMAT_UNCOMPRESSED, settings.QFactor);
    case COMP_JPEG422: return take(FMT_JPEG_444, lossy(kDefaultJpegQuality));  // 4:4:4, despite its name
    case COMP_LOSSLESSJPEG: return take(FMT_JPEG_444, FLT_QUALITY_LOSSLESS);
    case COMP_JPEG2000: return take(FMT_J2K, lossy(FLT_QUALITY_FINEST));
    case COMP_LOSSLESSJPEG2000: return take(FMT_J2K, FLT_QUALITY_LOSSLESS);
  }
}

}  // namespace

HRESULT CDICOMWrt::setFile(Path RecordingFiles::*field, const Path& name) {
  state_.files.set(field, name);
  markDirty();
  return S_OK;
}

HRESULT CDICOMWrt::setOutputFile(const wchar_t* name) {
  if (state_.recorder.isStreaming()) return S_FALSE;
  return comGuarded([&] {
    const auto path = pathOf(name);
    return path ? setFile(&RecordingFiles::outputFileName, *path) : S_FALSE;
  });
}

STDMETHODIMP CDICOMWrt::get_OutputFileName(BSTR* name) { return givePath(state_.files.get().outputFileName, name); }

STDMETHODIMP CDICOMWrt::get_DICOMTemplateFile(BSTR* name) {
  return givePath(state_.files.get().templateFileName, name);
}

STDMETHODIMP CDICOMWrt::put_DICOMTemplateFile(BSTR name) {
  if (state_.recorder.isStreaming()) return S_FALSE;
  if (!name) return setFile(&RecordingFiles::templateFileName, {});
  if (*name == L'\0') {
    state_.files.set(&RecordingFiles::templateFileName, {});
    return kTemplateNotOpened;
  }
  return comGuarded([&] {
    const auto path = pathOf(name);
    const HRESULT result = path ? checkTemplate(*path) : S_FALSE;
    return result == S_OK ? setFile(&RecordingFiles::templateFileName, *path) : result;
  });
}

STDMETHODIMP CDICOMWrt::get_InputPinStreamingState(VARIANT_BOOL* streaming) {
  return giveValue(state_.recorder.isStreaming() ? VARIANT_TRUE : VARIANT_FALSE, streaming, E_INVALIDARG);
}

STDMETHODIMP CDICOMWrt::get_DicomDS(LONG_PTR* dataSet) {
  return giveValue(reinterpret_cast<LONG_PTR>(state_.recorder.dataSet()), dataSet, E_INVALIDARG);
}

STDMETHODIMP CDICOMWrt::get_DefaultDICOMClass(INT* dicomClass) {
  if (!dicomClass) return E_INVALIDARG;
  const uint32_t code = state_.files.get().dicomClass;
  return isDicomClassChoice(code) ? giveValue(static_cast<INT>(code), dicomClass) : S_FALSE;
}

STDMETHODIMP CDICOMWrt::put_DefaultDICOMClass(INT dicomClass) {
  if (state_.recorder.isStreaming() || !isDicomClassChoice(dicomClass)) return S_FALSE;
  state_.files.set(&RecordingFiles::dicomClass, dicomClass);
  markDirty();
  return S_OK;
}

STDMETHODIMP CDICOMWrt::get_CompressionFormat(INT* compression) {
  const CompressionSettings settings = state_.settings.get();
  const bool lossless = settings.QFactor == FLT_QUALITY_LOSSLESS;
  const auto give = [&](DICOMCOMPRESSION choice) { return giveValue(choice, compression, E_INVALIDARG); };
  if (settings.Format == FORMAT_UNCOMPRESSED) return give(COMP_UNCOMPRESSED);
  if (settings.Format == FMT_J2K) return give(lossless ? COMP_LOSSLESSJPEG2000 : COMP_JPEG2000);
  return hasQuality(settings.Format) ? give(lossless ? COMP_LOSSLESSJPEG : COMP_JPEG422) : E_FAIL;
}

STDMETHODIMP CDICOMWrt::put_CompressionFormat(INT compression) {
  if (compression < COMP_UNCOMPRESSED || compression > COMP_LOSSLESSJPEG2000) return E_INVALIDARG;
  state_.settings.update([&](auto& settings) { choose(settings, static_cast<DICOMCOMPRESSION>(compression)); });
  markDirty();
  return S_OK;
}

STDMETHODIMP CDICOMWrt::get_CompressionQuality(INT* quality) {
  const CompressionSettings settings = state_.settings.get();
  return hasQuality(settings.Format) ? giveValue(settings.QFactor, quality, E_INVALIDARG) : E_INVALIDARG;
}

STDMETHODIMP CDICOMWrt::put_CompressionQuality(INT quality) {
  if (!isLossyQuality(quality)) return E_INVALIDARG;
  markDirty();
  return put_QFactor(quality);
}

STDMETHODIMP CDICOMWrt::SetDicomDS(LONG_PTR dataSet, LONG_PTR pixelData, INT autoSave, INT copy) {
  if (state_.recorder.isStreaming()) return S_FALSE;
  // Stop holds this lock until the last recording is saved, and that data set must not go before.
  const std::lock_guard lock(state_.filterLock);
  auto* outside = reinterpret_cast<CDicomDataSet*>(dataSet);
  if (!state_.recorder.SetDicomDS(outside, reinterpret_cast<DicomElement*>(pixelData), copy != 0)) return S_FALSE;
  state_.autoSave = !outside || autoSave != 0;
  return S_OK;
}

STDMETHODIMP CDICOMWrt::LockDicomDS(INT lock) {
  return state_.recorder.LockDicomDS(lock != 0) || lock != TRUE ? S_OK : S_FALSE;
}

}  // namespace vexo
