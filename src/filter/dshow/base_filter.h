// What every sink filter does for the graph: its state, its place in the graph, its pins and its events.
#pragma once

#include <array>
#include <atomic>

#include "filter/dshow/directshow.h"
#include "filter/dshow/unknown.h"
#include "platform/thread.h"

namespace vexo {

class CRenderedInputPin;

// A part of a COM object, whose identity and lifetime it shares. The lock guards state changes and connections. A
// streaming thread must never take it, because Stop holds it while waiting for that thread.
class CBaseFilter : public Delegating<IBaseFilter> {
 public:
  CBaseFilter(IUnknown* controlling, const CLSID& classId, platform::CriticalSection& filterLock)
      : Delegating(controlling), classId_(classId), filterLock_(filterLock) {}

  virtual ULONG GetPinCount() = 0;
  virtual CRenderedInputPin* GetPin(ULONG index) = 0;

  // These take no lock.
  FILTER_STATE state() const { return state_; }
  void NotifyEvent(LONG code, LONG_PTR first, LONG_PTR second);

  platform::CriticalSection& filterLock() const { return filterLock_; }

  STDMETHODIMP GetClassID(CLSID* classId) override { return giveValue(classId_, classId); }

  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override { return giveValue(state_, state); }
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;

  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

 protected:
  ~CBaseFilter() = default;

 private:
  void forEachPin(void (CRenderedInputPin::*notice)());

  const CLSID classId_;
  platform::CriticalSection& filterLock_;
  std::atomic<FILTER_STATE> state_ = State_Stopped;
  ComPtr<IReferenceClock> clock_;
  std::array<WCHAR, MAX_FILTER_NAME> name_{};
  // The graph owns its filters, so these two hold no reference.
  IFilterGraph* graph_ = nullptr;
  std::atomic<IMediaEventSink*> eventSink_ = nullptr;
};

}  // namespace vexo
