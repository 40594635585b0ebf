/*
 * Feeds painted frames as media samples into one connected pin, from a thread that lives between
 * Pause and Stop. Connect offers a media type and takes the receiver's allocator; Pause commits
 * that allocator and starts push, which calls deliver until something other than S_OK comes back.
 * Stop decommits the allocator to wake the thread and then joins it, which has to happen before
 * the connection's pointers are dropped.
 */
#include "clip_source.h"

#include <cstdlib>

using Microsoft::WRL::ComPtr;

namespace {

constexpr REFERENCE_TIME kFrameTime = 400'000;  // 25 frames a second

class OnePin final : public IEnumPins {
 public:
  explicit OnePin(IPin* pin) : pin_(pin) {}

  STDMETHODIMP QueryInterface(REFIID id, void** result) override {
    *result = id == IID_IUnknown || id == IID_IEnumPins ? this : nullptr;
    if (!*result) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP Next(ULONG wanted, IPin** pins, ULONG* fetched) override {
    // Asking for 3 gives one pin and S_FALSE; asking again gives none until Reset.
    const ULONG count = wanted > 0 && !done_ ? 1 : 0;
    if (count == 1) pin_.CopyTo(pins);
    done_ = done_ || count == 1;
    if (fetched) *fetched = count;
    return count == wanted ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    done_ = false;
    return S_OK;
  }
  STDMETHODIMP Skip(ULONG) override { return E_NOTIMPL; }
  STDMETHODIMP Clone(IEnumPins**) override { return E_NOTIMPL; }

 private:
  std::atomic<ULONG> references_ = 1;
  ComPtr<IPin> pin_;
  bool done_ = false;
};

}  // namespace

VideoType videoType(const GUID& subtype, DWORD compression, int width, int height, int bitsPerPixel) {
  // Five pixels of 24 bits are 120 bits, which (120 + 31) / 32 * 4 rounds up to 16 bytes.
  const long rowBytes = (width * bitsPerPixel + 31) / 32 * 4;  // whole 32-bit words, as in a DIB
  const long frameBytes = rowBytes * std::abs(height);
  const VIDEOINFOHEADER info{.AvgTimePerFrame = kFrameTime,
                             .bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, static_cast<WORD>(bitsPerPixel),
                                           compression, static_cast<DWORD>(frameBytes)}};
  const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
  return {subtype, {bytes, bytes + sizeof info}, frameBytes};
}

ComPtr<ClipSource> ClipSource::create(VideoType type, Painter painter) {
  // GetAddressOf stores the pointer without AddRef. The object is born with one reference, so an
  // ordinary assignment would add a second that nobody releases.
  ComPtr<ClipSource> source;
  *source.GetAddressOf() = new ClipSource(std::move(type), std::move(painter));
  return source;
}

// The format pointer leads into type_, so the result owns nothing and must not outlive the filter.
AM_MEDIA_TYPE ClipSource::mediaType() {
  return {.majortype = MEDIATYPE_Video,
          .subtype = type_.subtype,
          .formattype = FORMAT_VideoInfo,
          .cbFormat = static_cast<ULONG>(type_.formatBlock.size()),
          .pbFormat = type_.formatBlock.data()};
}

HRESULT ClipSource::deliver(int frame, const Painter& painter) {
  ComPtr<IMediaSample> sample;
  BYTE* buffer = nullptr;
  // Waits until the allocator has a free sample, and fails once it is decommitted, which is how
  // Stop gets a blocked push out of here.
  if (const HRESULT result = allocator_->GetBuffer(&sample, nullptr, nullptr, 0); FAILED(result)) return result;
  sample->GetPointer(&buffer);
  const long length = painter(frame, {buffer, static_cast<size_t>(type_.sampleBytes)});
  if (length < 0) return VFW_E_SAMPLE_REJECTED_EOS;
  sample->SetActualDataLength(length);
  return input_->Receive(sample.Get());
}

void ClipSource::push() {
  HRESULT result = S_OK;
  // Receive may answer S_FALSE, a success code that means no more samples are wanted, so only S_OK
  // keeps the loop going.
  for (int frame = 0; result == S_OK; ++frame) result = deliver(frame, painter_);
  if (result == VFW_E_SAMPLE_REJECTED_EOS) peer_->EndOfStream();
}

STDMETHODIMP ClipSource::QueryInterface(REFIID id, void** result) {
  *result = nullptr;
  if (id == IID_IPin) *result = static_cast<IPin*>(this);
  // Both bases derive from IUnknown, and COM tells objects apart by that pointer, so it has to
  // come from the same base each time.
  if (id == IID_IUnknown || id == IID_IMediaFilter || id == IID_IBaseFilter) *result = static_cast<IBaseFilter*>(this);
  if (!*result) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) ClipSource::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP ClipSource::Stop() {
  state_ = State_Stopped;
  // Decommit comes before join, as the thread may be waiting in GetBuffer and would otherwise
  // never return.
  if (allocator_) allocator_->Decommit();
  if (thread_.joinable()) thread_.join();
  return S_OK;
}

STDMETHODIMP ClipSource::Pause() {
  // Only the step out of Stopped starts a thread, because assigning to a std::thread that is still
  // joinable ends the process. Without a connection just the state changes.
  if (state_.exchange(State_Paused) != State_Stopped || !allocator_) return S_OK;
  const HRESULT result = allocator_->Commit();
  if (SUCCEEDED(result) && painter_) thread_ = std::thread(&ClipSource::push, this);
  return result;
}

STDMETHODIMP ClipSource::Run(REFERENCE_TIME) {
  const HRESULT result = Pause();
  state_ = State_Running;
  return result;
}

STDMETHODIMP ClipSource::GetState(DWORD, FILTER_STATE* state) {
  *state = state_;
  return S_OK;
}

STDMETHODIMP ClipSource::EnumPins(IEnumPins** pins) {
  *pins = new OnePin(this);
  return S_OK;
}

STDMETHODIMP ClipSource::QueryFilterInfo(FILTER_INFO* info) {
  *info = {L"Clip", graph_};
  if (graph_) graph_->AddRef();
  return S_OK;
}

STDMETHODIMP ClipSource::JoinFilterGraph(IFilterGraph* graph, LPCWSTR) {
  // No reference is taken: the graph holds one on its filters, and the two would keep each other
  // alive.
  graph_ = graph;
  return S_OK;
}

STDMETHODIMP ClipSource::Connect(IPin* receiver, const AM_MEDIA_TYPE*) {
  const AM_MEDIA_TYPE type = mediaType();
  ALLOCATOR_PROPERTIES wanted{.cBuffers = 1, .cbBuffer = type_.sampleBytes, .cbAlign = 1}, granted{};
  // Until the receiver accepts there is nothing to undo; a failure after that has to release both
  // ends.
  HRESULT result = receiver->ReceiveConnection(this, &type);
  if (FAILED(result)) return result;
  peer_ = receiver;
  result = peer_.As(&input_);
  if (SUCCEEDED(result)) result = input_->GetAllocator(&allocator_);
  if (SUCCEEDED(result)) result = allocator_->SetProperties(&wanted, &granted);
  if (SUCCEEDED(result)) result = input_->NotifyAllocator(allocator_.Get(), /*readOnly=*/TRUE);
  if (FAILED(result)) {
    receiver->Disconnect();
    Disconnect();
  }
  return result;
}

// A graph whose Run failed half-way does not stop the filters that it had paused.
STDMETHODIMP ClipSource::Disconnect() {
  Stop();
  allocator_.Reset();
  input_.Reset();
  peer_.Reset();
  return S_OK;
}

STDMETHODIMP ClipSource::ConnectedTo(IPin** pin) {
  peer_.CopyTo(pin);
  return peer_ ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP ClipSource::QueryPinInfo(PIN_INFO* info) {
  *info = {this, PINDIR_OUTPUT, L"Output"};
  // The caller owns the filter reference in info and has to release it.
  AddRef();
  return S_OK;
}

STDMETHODIMP ClipSource::QueryDirection(PIN_DIRECTION* direction) {
  *direction = PINDIR_OUTPUT;
  return S_OK;
}
