/*
 * Takes one input pin through connection, streaming and flushing, and reports completion or an
 * abort to the graph. Connecting and disconnecting take the filter lock first and connectionLock_
 * second, and are refused unless the filter is stopped. Samples, end of stream and flushes take
 * neither lock here, and go by the filter's state and the pin's flags, because Stop may hold the
 * filter lock while it waits for the streaming thread. Receive only vets a sample and does not
 * read its data.
 */
#include "filter/dshow/input_pin.h"

#include <mutex>

#include "filter/dshow/enumerators.h"

namespace vexo {

// S_FALSE during a flush is a refusal but not a failure code, so callers must compare with S_OK
// rather than use FAILED.
HRESULT CRenderedInputPin::checkStreaming() const {
  if (filter_.state() == State_Stopped) return VFW_E_WRONG_STATE;
  return flushing_ ? S_FALSE : S_OK;
}

// The graph counts completions afresh at every Run, so an end that came while paused is reported then.
void CRenderedInputPin::reportCompletion() {
  // The exchange comes last, so the flag is set only when the event is about to be sent. Of two
  // threads that get this far together, one finds it already set and leaves.
  if (!atEndOfStream_ || filter_.state() != State_Running || completionSent_.exchange(true)) return;
  filter_.NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(&filter_)));
}

void CRenderedInputPin::reportAbort(HRESULT reason) {
  // A source may go on sending after a refusal, so only the first abort since Active reaches the
  // graph.
  if (!abortSent_.exchange(true)) filter_.NotifyEvent(EC_ERRORABORT, reason, 0);
}

void CRenderedInputPin::Active() {
  atEndOfStream_ = false;
  abortSent_ = false;
}

// Decommitting frees an upstream thread that waits for a buffer.
void CRenderedInputPin::Inactive() {
  // A flush that was still open at the stop would otherwise make the pin refuse samples after the
  // next start.
  flushing_ = false;
  if (allocator_) allocator_->Decommit();
}

STDMETHODIMP CRenderedInputPin::QueryInterface(REFIID id, void** result) {
  if (!result) return E_POINTER;
  // IPin and IMemInputPin each bring their own IUnknown. COM compares objects by that pointer, so
  // it has to be the one from IPin every time.
  if (id == IID_IUnknown || id == IID_IPin) return handOut<IPin>(this, result);
  if (id == IID_IMemInputPin) return handOut<IMemInputPin>(this, result);
  *result = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CRenderedInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  const std::lock_guard lock(filter_.filterLock());
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  if (filter_.state() != State_Stopped) return VFW_E_NOT_STOPPED;
  // Starts as the direction that is refused, so a connector that succeeds without filling it in is
  // turned away.
  PIN_DIRECTION direction = PINDIR_INPUT;
  if (FAILED(connector->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
  return comGuarded([&] {
    if (CheckMediaType(*type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    const std::lock_guard connection(connectionLock_);
    type_ = CMediaType(*type);
    CompleteConnect(*type);
    // peer_ is what marks the pin as connected, so it is set last: an exception from the steps
    // above leaves the pin unconnected.
    peer_ = ComPtr(connector);
    return S_OK;
  });
}

STDMETHODIMP CRenderedInputPin::Disconnect() {
  const std::lock_guard lock(filter_.filterLock());
  if (filter_.state() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!peer_) return S_FALSE;
  if (allocator_) allocator_->Decommit();
  allocator_ = {};
  // Declared before the connection lock, so it is destroyed after that lock is let go. If this is
  // the peer's last reference, its destruction does not run under connectionLock_.
  const ComPtr<IPin> releasedLast = peer_;
  const std::lock_guard connection(connectionLock_);
  peer_ = {};
  type_ = {};
  BreakConnect();
  return S_OK;
}

STDMETHODIMP CRenderedInputPin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  // This lock alone is enough to read peer_, and the call need not wait for a state change that
  // holds the filter lock.
  const std::lock_guard connection(connectionLock_);
  *pin = peer_.share();
  return peer_ ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CRenderedInputPin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  const std::lock_guard connection(connectionLock_);
  const HRESULT copied = type_.copyTo(*type);
  return peer_ ? copied : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CRenderedInputPin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = ComPtr<IBaseFilter>(&filter_).release();
  info->dir = PINDIR_INPUT;
  lstrcpynW(info->achName, name_, MAX_PIN_NAME);
  return S_OK;
}

STDMETHODIMP CRenderedInputPin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  return comGuarded([&] { return CheckMediaType(*type) == S_OK ? S_OK : S_FALSE; });
}

STDMETHODIMP CRenderedInputPin::EnumMediaTypes(IEnumMediaTypes** types) { return enumerateNoMediaTypes(types); }

STDMETHODIMP CRenderedInputPin::EndOfStream() {
  if (const HRESULT result = checkStreaming(); result != S_OK) return result;
  atEndOfStream_ = true;
  reportCompletion();
  return S_OK;
}

STDMETHODIMP CRenderedInputPin::BeginFlush() {
  flushing_ = true;
  return S_OK;
}

STDMETHODIMP CRenderedInputPin::EndFlush() {
  // The old end of stream is forgotten before flushing_ falls, since samples are let in from that
  // moment. Clearing completionSent_ lets the end of the new data be reported again.
  atEndOfStream_ = false;
  completionSent_ = false;
  flushing_ = false;
  return S_OK;
}

STDMETHODIMP CRenderedInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  const std::lock_guard lock(filter_.filterLock());
  // The allocator is made once and kept, so later calls share it until NotifyAllocator replaces it
  // or Disconnect drops it. If creation fails, the caller gets null with the error.
  const HRESULT result = allocator_ ? S_OK
                                    : CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                                       IID_PPV_ARGS(allocator_.put()));
  *allocator = allocator_.share();
  return result;
}

// Read-only samples will do: nothing here writes to one.
STDMETHODIMP CRenderedInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
  if (!allocator) return E_POINTER;
  const std::lock_guard lock(filter_.filterLock());
  allocator_ = ComPtr(allocator);
  return S_OK;
}

STDMETHODIMP CRenderedInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (!samples || !processed) return E_POINTER;
  // The caller's counter is the loop index, so it ends as the number accepted: if the second of
  // three samples is refused, it stays at 1.
  for (*processed = 0; *processed < count; ++*processed) {
    if (const HRESULT result = Receive(samples[*processed]); result != S_OK) return result;
  }
  return S_OK;
}

// Some sources attach the connection's own type to their first sample, which is no change.
STDMETHODIMP CRenderedInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  if (const HRESULT result = checkStreaming(); result != S_OK) return result;
  AM_MEDIA_TYPE* attached = nullptr;
  // A sample normally carries no type, which means that the format is unchanged, and is accepted
  // here.
  if (sample->GetMediaType(&attached) != S_OK || !attached) return S_OK;
  // The sample hands out a copy that the receiver must free, and the owner does so on both returns
  // below.
  const Owned<AM_MEDIA_TYPE*, deleteMediaType> owner(attached);
  if (type_.matches(*attached)) return S_OK;
  // A real change of format in mid-stream cannot be taken up, so the graph is told as well as the
  // source.
  reportAbort(VFW_E_TYPE_NOT_ACCEPTED);
  return VFW_E_INVALIDMEDIATYPE;
}

}  // namespace vexo
