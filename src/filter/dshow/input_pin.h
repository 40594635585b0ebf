// The pin at the end of a stream: connection, allocator, flushing, and EC_COMPLETE when the stream has ended.
#pragma once

#include <atomic>
#include <string_view>

#include "filter/dshow/base_filter.h"
#include "filter/dshow/media_type.h"

namespace vexo {

// It has an identity of its own, and lives as long as its filter.
class CRenderedInputPin : public IPin, public IMemInputPin {
 public:
  CRenderedInputPin(CBaseFilter& filter, const wchar_t* name) : filter_(filter), name_(name) {}

  std::wstring_view name() const { return name_; }

  // The filter's state changes, told under its lock.
  void Active();
  void Paused() { completionSent_ = false; }
  void Running() { reportCompletion(); }
  virtual void Inactive();

  STDMETHODIMP QueryInterface(REFIID id, void** result) override;
  STDMETHODIMP_(ULONG) AddRef() override { return filter_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return filter_.Release(); }

  STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP ConnectedTo(IPin** pin) override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override { return giveValue(PINDIR_INPUT, direction); }
  STDMETHODIMP QueryId(LPWSTR* id) override { return giveTaskString(name_, id); }
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

  STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
  STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
  STDMETHODIMP ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
  STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

  // Only checks: S_OK when the pin streams and the sample is of the connection's type.
  STDMETHODIMP Receive(IMediaSample* sample) override;

 protected:
  ~CRenderedInputPin() = default;

  // A question only: it must change nothing.
  virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) = 0;

  // The connection is made with a type that passed, or it is gone.
  virtual void CompleteConnect(const AM_MEDIA_TYPE& type) = 0;
  virtual void BreakConnect() = 0;

  // VFW_E_WRONG_STATE while stopped, and S_FALSE while flushing.
  HRESULT checkStreaming() const;

  // Tells the application, once in a run, that the stream has broken off.
  void reportAbort(HRESULT reason);

  // For what changes with the connection. It is never held during a call to the outside, so any thread may take it.
  platform::CriticalSection& connectionLock() const { return connectionLock_; }

  CBaseFilter& filter() const { return filter_; }

 private:
  void reportCompletion();

  CBaseFilter& filter_;
  const wchar_t* name_;

  mutable platform::CriticalSection connectionLock_;
  ComPtr<IPin> peer_;
  CMediaType type_;
  ComPtr<IMemAllocator> allocator_;  // under the filter's lock

  std::atomic<bool> flushing_ = false;
  std::atomic<bool> atEndOfStream_ = false;
  std::atomic<bool> completionSent_ = false;
  std::atomic<bool> abortSent_ = false;
};

}  // namespace vexo
