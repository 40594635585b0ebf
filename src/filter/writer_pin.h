// The filter's one pin: which video it takes, and the first steps of each sample.
#pragma once

#include <memory>

#include "filter/dshow/input_pin.h"
#include "filter/writer_state.h"

namespace vexo {

class CDICOMWrtInputPin final : public CRenderedInputPin {
 public:
  CDICOMWrtInputPin(CBaseFilter& filter, WriterState& state) : CRenderedInputPin(filter, L"Input"), state_(state) {}

  // Null while the pin is not connected.
  std::shared_ptr<const VideoFormat> connectedFormat() const;

  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  void Inactive() override;

 private:
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;
  void CompleteConnect(const AM_MEDIA_TYPE& type) override;
  void BreakConnect() override { format_.reset(); }

  void releaseSample();
  HRESULT resultOf(SampleResult result);

  WriterState& state_;
  std::shared_ptr<const VideoFormat> format_;
};

}  // namespace vexo
