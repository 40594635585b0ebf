#include "filter/writer_pin.h"

#include <mutex>

namespace vexo {
namespace {

// How long a sample that comes before Run waits for the data set. After that it is dropped.
constexpr DWORD kReadyTimeoutMs = 5000;

std::optional<VideoSubtype> videoSubtypeOf(const GUID& subtype) {
  if (subtype == MEDIASUBTYPE_RGB24) return VideoSubtype::rgb24;
  if (subtype == MEDIASUBTYPE_RGB8) return VideoSubtype::rgb8;
  if (subtype == fourCCSubtype(FCC_VGRY)) return VideoSubtype::vgry;
  if (subtype == fourCCSubtype(FCC_YUY2)) return VideoSubtype::yuy2;
  if (subtype == fourCCSubtype(FCC_UYVY)) return VideoSubtype::uyvy;
  if (subtype == fourCCSubtype(FCC_JPEG)) return VideoSubtype::jpeg;
  if (subtype == fourCCSubtype(FCC_LOSSLESS_JPEG)) return VideoSubtype::losslessJpeg;
  return std::nullopt;
}

std::optional<VideoFormat> videoFormatOf(const AM_MEDIA_TYPE& type) {
  if (type.majortype != MEDIATYPE_Video || type.formattype != FORMAT_VideoInfo) return std::nullopt;
  const auto subtype = videoSubtypeOf(type.subtype);
  return subtype ? parseVideoFormat(*subtype, formatBlockOf(type)) : std::nullopt;
}

}  // namespace

std::shared_ptr<const VideoFormat> CDICOMWrtInputPin::connectedFormat() const {
  const std::lock_guard lock(connectionLock());
  return format_;
}

HRESULT CDICOMWrtInputPin::CheckMediaType(const AM_MEDIA_TYPE& type) {
  return filter().state() == State_Stopped && videoFormatOf(type) ? S_OK : E_INVALIDARG;
}

void CDICOMWrtInputPin::CompleteConnect(const AM_MEDIA_TYPE& type) {
  format_ = std::make_shared<VideoFormat>(videoFormatOf(type).value());
}

// Wakes a sample that waits, and returns when none is on its way any more.
void CDICOMWrtInputPin::releaseSample() {
  state_.readyEvent.set();
  const std::lock_guard lock(state_.receiveLock);
}

// A source takes S_FALSE for a quiet end of the stream, so the application is told as well.
HRESULT CDICOMWrtInputPin::resultOf(SampleResult result) {
  if (result == SampleResult::stored || result == SampleResult::queued || result == SampleResult::dropped) return S_OK;
  reportAbort(result == SampleResult::notCoded ? VFW_E_SAMPLE_REJECTED : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT));
  return S_FALSE;
}

STDMETHODIMP CDICOMWrtInputPin::Receive(IMediaSample* sample) {
  const std::lock_guard lock(state_.receiveLock);
  // The check is made twice, because the filter may stop or flush during the wait.
  if (const HRESULT result = CRenderedInputPin::Receive(sample); result != S_OK) return result;
  WaitForSingleObject(state_.readyEvent.get(), kReadyTimeoutMs);
  if (const HRESULT result = checkStreaming(); result != S_OK) return result;

  const LONG length = sample->GetActualDataLength();
  if (length <= 0) return S_OK;
  BYTE* data = nullptr;
  if (const HRESULT result = sample->GetPointer(&data); FAILED(result)) return result;
  if (length > sample->GetSize()) return resultOf(SampleResult::notCoded);
  return resultOf(state_.recorder.ProcessSample({data, static_cast<size_t>(length)}));
}

STDMETHODIMP CDICOMWrtInputPin::EndOfStream() {
  const std::lock_guard lock(state_.receiveLock);
  // The application, told that the stream is complete, finds every frame in the data set, or is told of its failure.
  resultOf(state_.recorder.StoreFramesInFlight());
  const HRESULT result = CRenderedInputPin::EndOfStream();
  if (result == S_OK) state_.readyEvent.reset();
  return result;
}

STDMETHODIMP CDICOMWrtInputPin::BeginFlush() {
  const std::lock_guard lock(state_.filterLock);
  CRenderedInputPin::BeginFlush();
  releaseSample();
  return S_OK;
}

STDMETHODIMP CDICOMWrtInputPin::EndFlush() {
  const std::lock_guard lock(state_.filterLock);
  state_.recorder.isStreaming() ? state_.readyEvent.set() : state_.readyEvent.reset();
  return CRenderedInputPin::EndFlush();
}

void CDICOMWrtInputPin::Inactive() {
  CRenderedInputPin::Inactive();
  releaseSample();
}

}  // namespace vexo
