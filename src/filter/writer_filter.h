// The graph's state changes, which drive a recording: Pause finds the output, Run begins, Stop saves.
#pragma once

#include <vector>

#include "filter/dshow/base_filter.h"
#include "filter/writer_pin.h"
#include "filter/writer_state.h"

namespace vexo {

class CDICOMWrtFilter final : public CBaseFilter {
 public:
  CDICOMWrtFilter(IUnknown* controlling, WriterState& state);

  CDICOMWrtInputPin& inputPin() { return inputPin_; }
  ULONG GetPinCount() override { return 1; }
  CRenderedInputPin* GetPin(ULONG index) override { return index == 0 ? &inputPin_ : nullptr; }

  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP Stop() override;

  // For the last release of a filter that was not stopped. It ends the recording as Stop does, but tells the user
  // nothing, since it may come on any thread, with no window left to own a message.
  void endOnRelease() { stop(Telling::nobody); }

 private:
  enum class Telling { user, nobody };

  // Creates the output when it is missing, as the test of its name, and keeps what it made.
  bool holdName(const Path& name);
  bool secureOutputFile();
  std::optional<Path> offerTemporaryFile(const char* problem);
  HRESULT startCompression();
  HRESULT startRecording();
  void finishRecording(Telling telling);
  void stop(Telling telling);

  WriterState& writer_;
  CDICOMWrtInputPin inputPin_;

  // The output of the recording in progress.
  Path saveFileName_{};

  // The empty files that a Pause made to hold an output's name. A Pause may make more than one, as the name changes
  // before a run, or the user takes a temporary file, and Stop removes each that no recording filled.
  std::vector<MadeFile> madeFiles_;
};

}  // namespace vexo
