#include "filter/writer_filter.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "filter/messages.h"
#include "platform/guard.h"
#include "platform/text.h"
#include "vxdicwrt.h"

namespace vexo {
namespace {

// The current directory may be another by the time of Stop, as any file dialog of the host changes it.
Path fullPathOf(const Path& name) {
  Path full{};
  const DWORD length = GetFullPathNameA(name.data(), MAX_PATH, full.data(), nullptr);
  return length != 0 && length < MAX_PATH ? full : name;
}

const char* problemText(SaveProblem problem) {
  switch (problem) {
    case SaveProblem::none: return "";
    case SaveProblem::noTemporaryName: return "Error Generating Temp file name";
    case SaveProblem::writeFailed: return "Error Writing DICOM file";
    case SaveProblem::notReplaced: return "Can't delete temp file";
  }
  return "";
}

// The user must learn where the recording is, since it cannot be taken again.
void reportSave(const SaveResult& result) {
  if (result.problem == SaveProblem::none) return;
  std::string text = problemText(result.problem);
  text += result.isSaved() ? std::string(".\nThe recording is saved instead as:\n") + result.savedAs.data()
                           : ".\nThe recording could not be saved anywhere. It stays with the filter, for the "
                             "application to save, until the next run.";
  showError(text.c_str());
}

void reportNothingRecorded(const Path& outputFileName) {
  showError((std::string("No frame was recorded, so nothing was written to:\n") + outputFileName.data()).c_str());
}

}  // namespace

CDICOMWrtFilter::CDICOMWrtFilter(IUnknown* controlling, WriterState& state)
    : CBaseFilter(controlling, __uuidof(DICOMWrt), state.filterLock), writer_(state), inputPin_(*this, state) {}

// On Yes the offered file is made at once, as Pause's check makes an output, and so holds its name. Its first form goes
// whatever the answer.
std::optional<Path> CDICOMWrtFilter::offerTemporaryFile(const char* problem) {
  const auto temporary = temporaryRecordingName();
  if (!temporary) return std::nullopt;
  const ScopeExit dropFirstForm([&] { removeIfUnfilled(temporary->firstForm); });
  const std::string question =
      std::string(problem) + ".\nDo you want to use the following temp file instead:\n" + temporary->name.data();
  if (MessageBoxA(nullptr, question.c_str(), "Temp File", MB_YESNO | MB_TASKMODAL) != IDYES) return std::nullopt;
  holdName(temporary->name);
  return temporary->name;
}

bool CDICOMWrtFilter::holdName(const Path& name) {
  std::optional<MadeFile> made;
  const bool held = canCreateOutput(name.data(), made);
  if (made) madeFiles_.push_back(*made);
  return held;
}

// The name of a file that Pause makes is kept whole, to be found again whatever the current directory is at Stop.
bool CDICOMWrtFilter::secureOutputFile() {
  const Path name = fullPathOf(writer_.recorder.isStreaming() ? saveFileName_ : writer_.files.get().outputFileName);
  const bool isNamed = !textOf(name).empty();
  if (isNamed && holdName(name)) return true;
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

// A recording that took no frame would be a file that readers refuse, in place of what the output held before.
void CDICOMWrtFilter::finishRecording(Telling telling) {
  const bool tells = telling == Telling::user;
  if (writer_.recorder.StopStreaming() != COMPRESSOR_OK && tells) showError("Error stopping the compression");
  if (!writer_.autoSave) return;
  if (!writer_.recorder.hasFrames()) {
    if (tells) reportNothingRecorded(saveFileName_);
    return;
  }
  HCURSOR previous = tells ? SetCursor(LoadCursor(nullptr, IDC_WAIT)) : nullptr;
  const SaveResult result = writer_.recorder.save(saveFileName_.data());
  if (tells) {
    SetCursor(previous);
    reportSave(result);
  }
}

void CDICOMWrtFilter::stop(Telling telling) {
  const std::lock_guard lock(filterLock());
  CBaseFilter::Stop();
  if (writer_.recorder.isStreaming()) finishRecording(telling);
  std::ranges::for_each(std::exchange(madeFiles_, {}), removeIfUnfilled);
  writer_.readyEvent.reset();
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
  stop(Telling::user);
  return S_OK;
}

}  // namespace vexo
