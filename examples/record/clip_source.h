// A source filter that pushes frames made by a function. It stands where a real host has its camera or capture card.
#pragma once

#include <windows.h>
// These need the declarations above.
#include <dshow.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>
#include <vector>

struct VideoType {
  GUID subtype;
  std::vector<uint8_t> formatBlock;  // a VIDEOINFOHEADER and whatever follows it
  long sampleBytes;                  // the most that a frame takes
};

VideoType videoType(const GUID& subtype, DWORD compression, int width, int height, int bitsPerPixel);

// The filter and its one output pin are the same object, which starts with one reference.
class ClipSource final : public IBaseFilter, public IPin {
 public:
  // Draws a frame and gives its length in bytes, or -1 at the end of the clip.
  using Painter = std::function<long(int frame, std::span<uint8_t> buffer)>;

  // Without a painter it has no thread, and sends what deliver() is given.
  static Microsoft::WRL::ComPtr<ClipSource> create(VideoType type, Painter painter = nullptr);

  AM_MEDIA_TYPE mediaType();
  HRESULT deliver(int frame, const Painter& painter);

  STDMETHODIMP QueryInterface(REFIID id, void** result) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override;

  // IBaseFilter
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME) override;
  STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override;
  STDMETHODIMP SetSyncSource(IReferenceClock*) override { return S_OK; }
  STDMETHODIMP GetSyncSource(IReferenceClock**) override { return E_NOTIMPL; }
  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

  // IPin
  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE*) override;
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP ConnectedTo(IPin** pin) override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
  STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) override { return S_FALSE; }
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_UNEXPECTED; }

 private:
  ClipSource(VideoType type, Painter painter) : type_(std::move(type)), painter_(std::move(painter)) {}
  void push();

  VideoType type_;
  Painter painter_;
  std::atomic<ULONG> references_ = 1;
  std::atomic<FILTER_STATE> state_ = State_Stopped;
  IFilterGraph* graph_ = nullptr;
  Microsoft::WRL::ComPtr<IPin> peer_;
  Microsoft::WRL::ComPtr<IMemInputPin> input_;
  Microsoft::WRL::ComPtr<IMemAllocator> allocator_;
  std::thread thread_;
};
