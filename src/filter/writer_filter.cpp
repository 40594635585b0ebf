#include "filter/writer_filter.h"

#include <mutex>
#include <string>

#include "filter/messages.h"
#include "platform/text.h"
#include "vxdicwrt.h"

namespace vexo {
namespace {

std::optional<Path> offerTemporaryFile(const char* problem) {
  constexpr std::string_view kMark = "DIC";
  auto name = platform::createUniqueFile(platform::systemTempDirectory().data(), kMark.data());
  if (!name) return std::nullopt;
  // It takes the place of the extension too. The empty file under the first name stays, and keeps this one unique.
  kMark.copy(name->data() + textOf(*name).size() - kMark.size(), kMark.size());
  const std::string question =
      std::string(problem) + ".\nDo you want to use the following temp file instead:\n" + name->data();
  return MessageBoxA(nullptr, question.c_str(), "Temp File", MB_YESNO | MB_TASKMODAL) == IDYES ? name : std::nullopt;
}

// The current directory may be another by the time of Stop, as any file dialog of the host changes it.
Path fullPathOf(const Path& name) {
  Path full{};
  const DWORD length = GetFullPathNameA(name.data(), MAX_PATH, full.data(), nullptr);
  return length != 0 && length < MAX_PATH ? full : name;
}

void reportSave(SaveResult result) {
  switch (result) {
    case SaveResult::saved: return;
    case SaveResult::noTemporaryName: return showError("Error Generating Temp file name");
    case SaveResult::writeFailed: return showError("Error Writing DICOM file");
    case SaveResult::notReplaced: return showError("Can't delete temp file");
  }
}

}  // namespace

CDICOMWrtFilter::CDICOMWrtFilter(IUnknown* controlling, WriterState& state)
    : CBaseFilter(controlling, __uuidof(DICOMWrt), state.filterLock), writer_(state), inputPin_(*this, state) {}

bool CDICOMWrtFilter::secureOutputFile() {
  const Path name = writer_.recorder.isStreaming() ? saveFileName_ : writer_.files.get().outputFileName;
  const bool isNamed = !textOf(name).empty();
  if (isNamed && canCreateOutput(name.data())) return true;
  const auto offered = offerTemporaryFile(isNamed ? "Invalid file path" : "No output file assigned");
  if (!offered) return false;
  writer_.files.set(&RecordingFiles::outputFileName, *offered);
  saveFileName_ = *offered;
  return true;
}

HRESULT CDICOMWrtFilter::startCompression() {
  const auto format = inputPin_.connectedFormat();
  if (!format) return VFW_E_NOT_CONNECTED;
  CompressionSettings forRun;
  writer_.settings.update(
      [&](CompressionSettings& settings) { forRun = settings = settingsForInput(*format, settings); });
  return writer_.recorder.StartStreaming(*format, forRun);
}

HRESULT CDICOMWrtFilter::startRecording() {
  if (const HRESULT result = startCompression(); FAILED(result)) {
    showError("Error starting the stream");
    return result;
  }
  const RecordingFiles files = writer_.files.get();
  saveFileName_ = fullPathOf(files.outputFileName);
  const Preparation preparation = writer_.recorder.LoadDICOMDS(files);
  if (preparation.templateCorrupted) showError("The input template DICOM file is corrupted");
  if (preparation.outcome == Preparation::noMemory) {
    showError("Error no enough memory");
    return E_OUTOFMEMORY;
  }
  return preparation.outcome == Preparation::ready ? S_OK : E_FAIL;
}

void CDICOMWrtFilter::finishRecording() {
  if (writer_.recorder.StopStreaming() != COMPRESSOR_OK) showError("Error stopping the compression");
  if (!writer_.autoSave) return;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const SaveResult result = writer_.recorder.save(saveFileName_.data());
  SetCursor(previous);
  reportSave(result);
}

STDMETHODIMP CDICOMWrtFilter::Pause() {
  const std::lock_guard lock(filterLock());
  // A Run that failed while the filter was stopped has left it set.
  if (state() == State_Stopped) writer_.readyEvent.reset();
  return comGuarded([&] { return writer_.autoSave && !secureOutputFile() ? E_FAIL : CBaseFilter::Pause(); });
}

// After Pause, Run goes on with the recording that has begun.
STDMETHODIMP CDICOMWrtFilter::Run(REFERENCE_TIME start) {
  const std::lock_guard lock(filterLock());
  // No sample is to wait for a Run that has failed.
  const ScopeExit ready([this] { writer_.readyEvent.set(); });
  HRESULT result = writer_.recorder.isStreaming() ? S_OK : startRecording();
  if (SUCCEEDED(result)) result = CBaseFilter::Run(start);
  // A filter that stays stopped is sent no Stop, and would refuse a better output name.
  if (FAILED(result)) writer_.recorder.StopStreaming();
  return result;
}

// A graph cannot act on a failed Stop, so problems go to the user alone.
STDMETHODIMP CDICOMWrtFilter::Stop() {
  const std::lock_guard lock(filterLock());
  CBaseFilter::Stop();
  if (writer_.recorder.isStreaming()) finishRecording();
  writer_.readyEvent.reset();
  return S_OK;
}

}  // namespace vexo
