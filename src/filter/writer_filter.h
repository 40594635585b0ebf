// The graph's state changes, which drive a recording: Pause finds the output, Run begins, Stop saves.
#pragma once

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

 private:
  bool secureOutputFile();
  HRESULT startCompression();
  HRESULT startRecording();
  void finishRecording();

  WriterState& writer_;
  CDICOMWrtInputPin inputPin_;

  // The output of the recording in progress.
  Path saveFileName_{};
};

}  // namespace vexo
