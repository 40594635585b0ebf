// The smallest real host: it records a generated clip, or an AVI file, through the registered filter.
#include "clip_source.h"
// These need the declarations above.
#include <olectl.h>
#include <vxdicwrt.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

using Microsoft::WRL::ComPtr;

namespace {

// Printed for --help and thrown as the error text for bad arguments. The defaults in brackets
// repeat those in parseOptions, so the two must change together.
constexpr char kUsage[] = R"(record [OPTION...]
  --help              show this and do nothing else
  --output FILE       where the recording goes (demo.dcm)
  --compression KIND  none, jpeg, lossless-jpeg, j2k or lossless-j2k (jpeg)
  --quality N         2 to 255: higher is smaller and coarser
  --class CLASS       nm, us, sc, xa, endoscopic, photographic or none (us)
  --template FILE     a DICOM file whose patient and study the recording takes over
  --avi FILE          record this file instead of the generated clip
  --pages             open the filter's property pages first)";

using Options = std::map<std::wstring, std::wstring>;

Options parseOptions(std::span<wchar_t*> arguments) {
  // The defaults double as the list of known options. --pages is not among them, so its mere
  // presence in the map is the flag. An option given twice keeps its last value.
  Options options{{L"--output", L"demo.dcm"}, {L"--compression", L"jpeg"}, {L"--quality", L""},
                  {L"--class", L"us"},        {L"--template", L""},        {L"--avi", L""}};
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring name = arguments[i];
    // For a known name, ++i steps on to its value, and a name at the very end has none and is
    // refused. --pages skips that step and is stored with its own name as the value.
    if (name != L"--pages" && (!options.contains(name) || ++i == arguments.size())) throw std::runtime_error(kUsage);
    options[name] = arguments[i];
  }
  return options;
}

// Some of the filter's refusals are positive codes, so only S_OK will do.
void check(HRESULT result, const char* problem) {
  if (result == S_OK) return;
  // A space, a bracket, 0x, eight digits, a bracket and the closing null take 14 characters.
  char code[16];
  std::snprintf(code, sizeof code, " (0x%08lX)", result);
  throw std::runtime_error(problem + std::string(code));
}

template <class Interface>
ComPtr<Interface> create(REFCLSID classId, const char* problem) {
  ComPtr<Interface> object;
  check(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&object)), problem);
  return object;
}

template <class Interface>
ComPtr<Interface> as(const auto& object) {
  ComPtr<Interface> other;
  check(object.As(&other), "An interface is missing");
  return other;
}

// A BSTR carries its length in front of the text, so a plain wide string will not do. Used as a
// temporary, it is freed at the end of the statement that makes the call.
auto bstr(const std::wstring& text) {
  return std::unique_ptr<wchar_t, decltype(&SysFreeString)>(SysAllocString(text.c_str()), SysFreeString);
}

// The filter reports some failures, a failed save among them, only in a message box. A host that nobody watches prints
// the text and closes the box.
class MessageCatcher {
 public:
  // Hooks this thread alone, so a box that another thread opens is not caught.
  MessageCatcher() : hook_(SetWindowsHookExA(WH_CALLWNDPROCRET, afterMessage, nullptr, GetCurrentThreadId())) {}
  MessageCatcher(const MessageCatcher&) = delete;
  ~MessageCatcher() { UnhookWindowsHookEx(hook_); }

  // Static because the hook procedure has no object. Nothing resets it, so a message during
  // configure makes record fail as well.
  static inline bool caughtAny = false;

 private:
  static LRESULT CALLBACK afterMessage(int code, WPARAM sender, LPARAM details) {
    constexpr int kMessageText = 0xFFFF;
    const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(details);
    char text[512];
    // The details are read only for HC_ACTION. A dialog with no text in that control is left open.
    if (code == HC_ACTION && sent->message == WM_INITDIALOG &&
        GetDlgItemTextA(sent->hwnd, kMessageText, text, sizeof text)) {
      std::fprintf(stderr, "The filter says: %s\n", text);
      caughtAny = true;
      // Answers the box with IDNO, so the call that opened it returns instead of waiting for a
      // user.
      EndDialog(sent->hwnd, IDNO);
    }
    return CallNextHookEx(nullptr, code, sender, details);
  }

  HHOOK hook_;
};

void configure(IVXDicWrtDisp& writer, Options& options) {
  const std::map<std::wstring, int> compressions{{L"none", COMP_UNCOMPRESSED},
                                                 {L"jpeg", COMP_JPEG422},
                                                 {L"lossless-jpeg", COMP_LOSSLESSJPEG},
                                                 {L"j2k", COMP_JPEG2000},
                                                 {L"lossless-j2k", COMP_LOSSLESSJPEG2000}};
  const std::map<std::wstring, int> classes{{L"nm", NM_IMAGE_STORAGE},
                                            {L"us", US_MULTI_FRAME_IMAGE_STORAGE},
                                            {L"sc", SC_IMAGE_STORAGE},
                                            {L"xa", XA_IMAGE_STORAGE},
                                            {L"endoscopic", VL_ENDOSCOPIC_IMAGE_STORAGE},
                                            {L"photographic", VL_PHOTOGRAPHIC_IMAGE_STORAGE},
                                            {L"none", UNKNOWN}};
  // Both names are looked up first, so a misspelt one gives the usage text before any setter below
  // has run.
  if (!compressions.contains(options[L"--compression"]) || !classes.contains(options[L"--class"])) {
    throw std::runtime_error(kUsage);
  }
  const MessageCatcher catcher;
  check(writer.put_OutputFileName(bstr(options[L"--output"]).get()), "The output's name is too long");
  check(writer.put_DefaultDICOMClass(classes.at(options[L"--class"])), "The class was refused");
  // The quality goes first, because choosing a lossless compression then clears it.
  if (const std::wstring& quality = options[L"--quality"]; !quality.empty()) {
    // _wtoi gives 0 for text that is no number, and 0 is outside the range too.
    check(writer.put_CompressionQuality(_wtoi(quality.c_str())), "The quality must be from 2 to 255");
  }
  check(writer.put_CompressionFormat(compressions.at(options[L"--compression"])), "The compression was refused");
  if (const std::wstring& name = options[L"--template"]; !name.empty()) {
    check(writer.put_DICOMTemplateFile(bstr(name).get()), "The template is missing or is no DICOM file");
  }
}

// The disc stays inside the picture: its edge reaches from 320 - 200 - 60 = 60 to 580 across, and
// from 40 to 440 in height.
constexpr int kWidth = 640, kHeight = 480, kFrames = 100, kRadius = 60;
constexpr double kOrbitRadiusX = 200, kOrbitRadiusY = 140, kRadiansPerFrame = 0.1;
// Counted on the clip's thread and read on the main one, hence atomic. It stays 0 for an AVI file,
// which keeps the frame count out of the progress line.
std::atomic<int> framesPainted = 0;

// An orange disc circles on a background that is blue at the top. The rows are bottom-up, and blue comes first.
long paintFrame(int frame, std::span<uint8_t> buffer) {
  // Frames 0 to 99 are drawn; deliver turns the -1 for frame 100 into the end of the stream.
  if (frame == kFrames) return -1;
  const double angle = frame * kRadiansPerFrame, discX = kWidth / 2.0 + kOrbitRadiusX * std::cos(angle),
               discY = kHeight / 2.0 + kOrbitRadiusY * std::sin(angle);
  // A row is 640 * 3 = 1920 bytes, a multiple of four, so the pointer runs on with no padding to
  // skip. A width of 641 would need one more byte after each row.
  uint8_t* pixel = buffer.data();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The background's blue rises from 40 in the first row to 40 + 200 * 479 / 480 = 239 in the
      // last, so it fits a byte.
      const bool inDisc = (x - discX) * (x - discX) + (y - discY) * (y - discY) < kRadius * kRadius;
      *pixel++ = static_cast<uint8_t>(inDisc ? 20 : 40 + 200 * y / kHeight);
      *pixel++ = static_cast<uint8_t>(inDisc ? 140 : 30 + 90 * x / kWidth);
      *pixel++ = static_cast<uint8_t>(inDisc ? 255 : 20);
    }
  }
  ++framesPainted;
  return static_cast<long>(buffer.size());
}

ComPtr<IPin> addSource(IGraphBuilder& graph, const std::wstring& aviFile) {
  if (aviFile.empty()) {
    const auto clip = ClipSource::create(videoType(MEDIASUBTYPE_RGB24, BI_RGB, kWidth, kHeight, 24), paintFrame);
    check(graph.AddFilter(clip.Get(), L"Clip"), "The clip cannot be added to the graph");
    // The filter is its own pin, so no FindPin is needed. The returned pointer adds its own
    // reference before clip lets go.
    return clip.Get();
  }
  ComPtr<IBaseFilter> file;
  ComPtr<IPin> output;
  check(graph.AddSourceFilter(aviFile.c_str(), L"File", &file), "The AVI file cannot be opened");
  check(file->FindPin(L"Output", &output), "The AVI file cannot be read");
  return output;
}

void showPages(const ComPtr<IBaseFilter>& writer) {
  CAUUID pages{};
  check(as<ISpecifyPropertyPages>(writer)->GetPages(&pages), "The filter has no pages");
  IUnknown* object = writer.Get();
  // Returns once the user closes the frame, so changes are made before the recording starts. No
  // MessageCatcher is alive here, so message boxes stay open for the user.
  OleCreatePropertyFrame(nullptr, 0, 0, L"VEXO DICOM Writer", 1, &object, pages.cElems, pages.pElems, 0, 0, nullptr);
  CoTaskMemFree(pages.pElems);
}

// EC_COMPLETE or EC_ERRORABORT, or 0 when neither comes within a tenth of a second.
long awaitEnd(IMediaEvent& events) {
  long event = 0;
  for (LONG_PTR first = 0, second = 0; events.GetEvent(&event, &first, &second, 100) == S_OK;) {
    // An event's parameters may hold strings or interfaces, so skipped events are freed too. The
    // code itself is a plain number and can still be compared afterwards.
    events.FreeEventParams(event, first, second);
    if (event == EC_COMPLETE || event == EC_ERRORABORT) return event;
  }
  return 0;
}

// Frames reach the file at Stop, so the graph is stopped however the stream ended.
void record(const ComPtr<IGraphBuilder>& graph) {
  const MessageCatcher catcher;
  const auto control = as<IMediaControl>(graph);
  ComPtr<IMediaEvent> events;
  check(graph->QueryInterface(IID_IMediaEvent, &events), "The graph has no events");
  const HRESULT started = control->Run();
  long outcome = 0;
  // Each round waits about a tenth of a second, but other events restart that wait, so the time
  // shown is an estimate.
  for (int tenths = 1; SUCCEEDED(started) && (outcome = awaitEnd(*events.Get())) == 0; ++tenths) {
    std::printf("\rRecording: %.1f s", tenths / 10.0);
    if (framesPainted > 0) std::printf(", frame %d of %d", framesPainted.load(), kFrames);
    std::fflush(stdout);
  }
  control->Stop();
  std::puts("");
  // Run may succeed with S_FALSE while the graph is still changing state, so only a failure goes
  // to check. It is tested first, because a graph that never ran also has an outcome of 0.
  if (FAILED(started)) check(started, "The recording cannot start");
  // A disk that filled during the recording may have had no room for the file either.
  if (MessageCatcher::caughtAny) throw std::runtime_error("The recording is not as it was asked for.");
  if (outcome != EC_COMPLETE) throw std::runtime_error("The recording broke off. The frames before that were kept.");
}

void run(Options options) {
  const auto graph = create<IGraphBuilder>(CLSID_FilterGraph, "DirectShow is not available");
  const auto writer = create<IBaseFilter>(__uuidof(DICOMWrt), "The filter is not registered: regsvr32 vxdicwrt.dll");
  const auto settings = as<IVXDicWrtDisp>(writer);
  // A new filter starts from the last one's settings, in which the user may have turned compression off.
  check(as<ICompressionSettings>(writer)->put_Flags(0), "The compression was refused");
  configure(*settings.Get(), options);

  ComPtr<IPin> input;
  check(graph->AddFilter(writer.Get(), L"DICOM Writer"), "The filter cannot be added to the graph");
  check(writer->FindPin(L"Input", &input), "The filter has no input");
  // The graph may put further filters, such as a decoder, between the two pins to make them fit.
  const HRESULT connected = graph->Connect(addSource(*graph.Get(), options[L"--avi"]).Get(), input.Get());
  if (FAILED(connected)) check(connected, "The video is of a kind that cannot be recorded");

  if (options.contains(L"--pages")) showPages(writer);
  record(graph);
  BSTR saved = nullptr;
  // Asked of the filter instead of taken from options, since the property pages come in between.
  // The caller frees the string.
  settings->get_OutputFileName(&saved);
  std::printf("Saved %ls\n", saved);
  SysFreeString(saved);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring(argv[1]) == L"--help") {
    std::puts(kUsage);
    return EXIT_SUCCESS;
  }
  CoInitialize(nullptr);
  int status = EXIT_SUCCESS;
  try {
    // The COM pointers live inside run, so they are released before CoUninitialize, also when it
    // throws.
    run(parseOptions({argv + 1, argv + argc}));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    status = EXIT_FAILURE;
  }
  CoUninitialize();
  return status;
}
