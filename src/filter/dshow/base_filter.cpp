/*
 * Moves a sink filter between stopped, paused and running, tells its pins of each move, and
 * answers the graph's questions about pins, clock and name. State changes run under the filter
 * lock, while the state and the event sink are atomic, so that a streaming thread can read them
 * without it. A Run from stopped passes through Pause, so the pins are made active before they
 * run.
 */
#include "filter/dshow/base_filter.h"

#include <algorithm>
#include <mutex>

#include "filter/dshow/enumerators.h"
#include "filter/dshow/input_pin.h"

namespace vexo {

void CBaseFilter::forEachPin(void (CRenderedInputPin::*notice)()) {
  for (ULONG index = 0; index < GetPinCount(); ++index) (GetPin(index)->*notice)();
}

void CBaseFilter::NotifyEvent(LONG code, LONG_PTR first, LONG_PTR second) {
  // The pointer is read once, so the test and the call use the same value even if JoinFilterGraph
  // changes it in between.
  if (IMediaEventSink* sink = eventSink_) sink->Notify(code, first, second);
}

// The state changes first, so that a sample which the pin wakes up is refused.
STDMETHODIMP CBaseFilter::Stop() {
  const std::lock_guard lock(filterLock_);
  if (state_.exchange(State_Stopped) != State_Stopped) forEachPin(&CRenderedInputPin::Inactive);
  return S_OK;
}

STDMETHODIMP CBaseFilter::Pause() {
  const std::lock_guard lock(filterLock_);
  // The pins are made active before the state changes, because the state is what lets samples in.
  // A pause from running skips this, which would forget an end of stream already received.
  if (state_ == State_Stopped) forEachPin(&CRenderedInputPin::Active);
  state_ = State_Paused;
  forEachPin(&CRenderedInputPin::Paused);
  return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME) {
  const std::lock_guard lock(filterLock_);
  if (state_ == State_Stopped) {
    // Pause takes filterLock_ again, so the lock must be one that its owner can enter twice.
    if (const HRESULT result = Pause(); FAILED(result)) return result;
  }
  state_ = State_Running;
  forEachPin(&CRenderedInputPin::Running);
  return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  const std::lock_guard lock(filterLock_);
  clock_ = ComPtr(clock);
  return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  const std::lock_guard lock(filterLock_);
  return clock ? giveValue(clock_.share(), clock) : E_POINTER;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** pins) { return enumeratePins(*this, pins); }

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  for (ULONG index = 0; index < GetPinCount(); ++index) {
    if (GetPin(index)->name() == id) return giveValue(ComPtr<IPin>(GetPin(index)).release(), pin);
  }
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  std::ranges::copy(name_, info->achName);
  info->pGraph = ComPtr(graph_).release();
  return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  const std::lock_guard lock(filterLock_);
  graph_ = graph;
  // A null graph, which is how a filter is told that it has left, clears both pointers, and
  // NotifyEvent then does nothing.
  eventSink_ = queryInterface<IMediaEventSink>(graph).get();
  lstrcpynW(name_.data(), name ? name : L"", MAX_FILTER_NAME);
  return S_OK;
}

}  // namespace vexo
