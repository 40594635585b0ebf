/*
 * Hosts the writer in a real filter graph and pushes clips through it. The constructors add the
 * writer, find its input pin and, given a type, connect a ClipSource; record then runs the graph,
 * delivers the samples one at a time and stops. Calls checked by require throw on S_FALSE as well
 * as on failures. The graph has one event queue, so waitForEnd and countEvents take events away
 * from each other.
 */
#include "end_to_end/writer_graph.h"

#include <algorithm>
#include <stdexcept>

#include "platform/module.h"

namespace vexo::test {

// The static makes COM start, the DLL load and its registration happen once, in that order, before
// the first CoCreateInstance that needs them.
HMODULE writerModule() {
  static HMODULE module = [] {
    require(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    HMODULE loaded = LoadLibraryA(builtFile("vxdicwrt.dll").c_str());
    require(loaded ? platform::findExportAs<HRESULT(WINAPI*)()>(loaded, "DllRegisterServer")() : E_FAIL);
    return loaded;
  }();
  return module;
}

void require(HRESULT result) {
  if (result != S_OK) throw std::runtime_error("a call gave " + std::to_string(static_cast<uint32_t>(result)));
}

Bstr bstr(std::string_view text) { return Bstr(SysAllocString(widen(text).c_str())); }

WriterGraph::WriterGraph(const std::string& output) {
  require(graph->AddFilter(filter.get(), L"Writer"));
  require(filter->FindPin(L"Input", pin.put()));
  require(writer->put_OutputFileName(bstr(output).get()));
  // A new filter starts from what earlier ones left in the registry.
  const CompressionRecord uncompressed{};
  require(as<IFilterInfoDisp>()->SetCompression(&uncompressed));
}

WriterGraph::WriterGraph(const std::string& output, VideoType type, ClipSource::Painter painter) : WriterGraph(output) {
  require(connect(std::move(type), std::move(painter)));
}

HRESULT WriterGraph::connect(VideoType type, ClipSource::Painter painter) {
  // The old source leaves first, which frees the writer's pin for the new connection.
  if (source) require(graph->RemoveFilter(source.Get()));
  source = ClipSource::create(std::move(type), std::move(painter));
  require(graph->AddFilter(source.Get(), L"Clip"));
  return graph->ConnectDirect(source.Get(), pin.get(), nullptr);
}

void WriterGraph::run() {
  OAFilterState state = State_Stopped;
  const HRESULT result = control->Run();
  // S_FALSE means that the filters are still changing state; GetState then waits for them to
  // finish.
  require(result == S_FALSE ? control->GetState(INFINITE, &state) : result);
}

void WriterGraph::release() {
  settings = {};
  writer = {};
  pin = {};
  filter = {};
  // With control empty, the destructor no longer calls Stop.
  control = {};
  source.Reset();
  graph = {};
}

HRESULT WriterGraph::deliver(std::span<const uint8_t> sample) {
  std::span<uint8_t> sent;
  const HRESULT result = source->deliver(0, [&](int, std::span<uint8_t> buffer) {
    if (sample.size() > buffer.size()) throw std::runtime_error("the sample does not fit its buffer");
    sent = buffer.first(sample.size());
    std::ranges::copy(sample, sent.begin());
    return static_cast<long>(sample.size());
  });
  // The buffer shows what the filter left in it, so a change to the input is caught here. After a
  // failure it may never have been filled.
  if (result == S_OK && !std::ranges::equal(sent, sample)) throw std::runtime_error("the filter wrote to a sample");
  return result;
}

void WriterGraph::record(const std::vector<Bytes>& samples) {
  run();
  for (const Bytes& sample : samples) require(deliver(sample));
  stop();
}

// Wine's WaitForCompletion does not return for an abort, and its GetEvent may give up before the time is over.
long WriterGraph::waitForEnd(long milliseconds) {
  const auto events = queryInterface<IMediaEvent>(graph.get());
  for (const ULONGLONG deadline = GetTickCount64() + milliseconds; GetTickCount64() < deadline;) {
    long event = 0;
    LONG_PTR first = 0, second = 0;
    if (events->GetEvent(&event, &first, &second, milliseconds) != S_OK) continue;
    events->FreeEventParams(event, first, second);
    if (event == EC_COMPLETE || event == EC_ERRORABORT) return event;
  }
  return 0;
}

int WriterGraph::countEvents(long code) {
  const auto events = queryInterface<IMediaEvent>(graph.get());
  int count = 0;
  long event = 0;
  for (LONG_PTR first = 0, second = 0; events->GetEvent(&event, &first, &second, 0) == S_OK;) {
    count += event == code;
    // An event's parameters may own memory, so they are freed whether or not the event is counted.
    events->FreeEventParams(event, first, second);
  }
  return count;
}

}  // namespace vexo::test
