// The registered DLL in the platform's own filter graph.
#pragma once

#include <string>

#include "clip_source.h"
#include "end_to_end/programs.h"
#include "filter/dshow/com.h"
#include "support/scratch_dir.h"
#include "vxdicwrt.h"

// MinGW's header gives these two no identifier for __uuidof.
__CRT_UUID_DECL(IMediaEvent, 0x56a868b6, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70)
__CRT_UUID_DECL(IMediaPosition, 0x56a868b2, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70)

namespace vexo::test {

// Starts COM, registers the DLL and keeps it loaded.
HMODULE writerModule();

// Throws for anything but S_OK.
void require(HRESULT result);

Bstr bstr(std::string_view text);

template <class Interface>
ComPtr<Interface> createInstance(REFCLSID classId) {
  writerModule();
  ComPtr<Interface> object;
  require(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(object.put())));
  return object;
}

class WriterGraph {
 public:
  // The writer alone, set to record uncompressed.
  explicit WriterGraph(const std::string& output);
  WriterGraph(const std::string& output, VideoType type, ClipSource::Painter painter = nullptr);
  ~WriterGraph() {
    if (control) control->Stop();
  }

  HRESULT connect(VideoType type, ClipSource::Painter painter = nullptr);

  template <class Interface>
  ComPtr<Interface> as() const {
    return queryInterface<Interface>(filter.get());
  }

  void run();
  void stop() { require(control->Stop()); }

  // Lets go of the graph and the writer, in whatever state they are, as a host that tears its graph down.
  void release();

  // For a source without a painter.
  HRESULT deliver(std::span<const uint8_t> sample);
  void record(const std::vector<Bytes>& samples);

  // EC_COMPLETE or EC_ERRORABORT; 0 when neither came in time.
  long waitForEnd(long milliseconds = 600'000);

  // Empties the event queue, and says how often it held this one.
  int countEvents(long code);

  ComPtr<IGraphBuilder> graph = createInstance<IGraphBuilder>(CLSID_FilterGraph);
  ComPtr<IMediaControl> control = queryInterface<IMediaControl>(graph.get());
  ComPtr<IBaseFilter> filter = createInstance<IBaseFilter>(__uuidof(DICOMWrt));
  ComPtr<IVXDicWrtDisp> writer = as<IVXDicWrtDisp>();
  ComPtr<ICompressionSettings> settings = as<ICompressionSettings>();
  ComPtr<IPin> pin;
  Microsoft::WRL::ComPtr<ClipSource> source;
};

}  // namespace vexo::test
