#include "fileformat/detection/file_info.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "fileformat/detection/info_context.h"
#include "fileformat/detection/raw_info.h"
#include "fileformat/detection/shortcut.h"
#include "fileformat/detection/signatures.h"
#include "fileformat/format_table.h"
#include "fileformat/read_handle.h"
#include "geometry/perspective.h"
#include "platform/text.h"

namespace vexo {
namespace {

using namespace fileformat;

// For files whose first bytes say nothing, and those that the expected filter has refused.
constexpr FormatCode kGeneralTrials[] = {"CAL", "IMG", "ICA", "DIC", "PNM", "XPM", "DXF", "JBG", "PCT", "MAC", "WMF",
                                         "CMP", "GBR", "MPG", "CUT", "XBM", "WMP", "PTK", "SCT", "AFP", "SHP", "SMP",
                                         "PSP", "PCL", "PDF", "CMX", "PLT", "RTF", "HTM", "TXT", "ECW", "CIN", "DJV"};

bool isOneOf(const FilterRecord* record, std::initializer_list<FormatCode> codes) {
  return std::ranges::any_of(codes, [&](FormatCode code) { return record == &filterRecord(code); });
}

bool needsNamedFile(const FilterRecord* record) { return isOneOf(record, {"PDF", "FPX", "PCD", "AWD"}); }

// In the 8.3 form.
void setShortName(FileInfo& info, std::string_view path) {
  constexpr size_t kBaseLength = 8;
  constexpr size_t kExtensionLength = 3;
  const size_t backslash = path.rfind('\\');
  path.remove_prefix((backslash != path.npos ? backslash : path.rfind(':')) + 1);
  const size_t dot = path.find('.');
  const std::string_view rest = dot != path.npos ? path.substr(dot + 1) : "";
  const std::string_view base = path.substr(0, std::min(dot, kBaseLength));
  const std::string_view extension = rest.substr(0, std::min(rest.find('.'), kExtensionLength));
  char* end = std::ranges::copy(base, info.name).out;
  if (!extension.empty()) *end++ = '.';
  *std::ranges::copy(extension, end).out = '\0';
}

void defaultResolution(FileInfo& info, int32_t& resolution, int32_t fallback) {
  if (resolution != 0) return;
  info.flags |= FILEINFO_NO_RESOLUTION;
  resolution = fallback;
}

// One call of fmtIdentifyFile. A step that gives no code leaves the decision to the next.
class Identification {
 public:
  explicit Identification(const InfoFilterContext& call) : call_(call), info_(*call.info), context_(call.context) {}

  int32_t run() {
    if (context_ && answerFromCache()) return SUCCESS;
    if (info_.flags & FILEINFO_COMPLETE) return complete();
    if (!open()) return ERR_FILE_OPEN;
    resetInfo();
    Outcome outcome = askCachedFilter();
    if (!outcome) outcome = tryPresetFormat();
    if (!outcome) outcome = tryDetectedFormat();
    if (!outcome) outcome = tryGeneralList();
    if (!outcome) return fallBackToRaw();
    return *outcome == SUCCESS ? complete() : *outcome;
  }

 private:
  using Outcome = std::optional<int32_t>;

  bool isMemoryFile() const { return context_ && (context_->flags & INFOCTX_MEMORY_FILE); }
  bool isKnownOnDisk() const { return context_ && !isMemoryFile(); }

  bool open() {
    const bool opened = file_.open(call_.fileName);
    call_.handle = file_.get();
    return opened;
  }

  bool answerFromCache() {
    context_->page = std::max(call_.options.page, 1);
    if (context_->pageCount > 0) context_->page = std::min(context_->page, context_->pageCount);
    if (!context_->entry) return false;
    if (context_->info.page == context_->page) {
      info_ = context_->info;
      return true;
    }
    info_.flags = (info_.flags & ~FILEINFO_COMPLETE) | FILEINFO_FORMAT_PRESET;
    return false;
  }

  void resetInfo() {
    const uint32_t preset = info_.flags & FILEINFO_FORMAT_PRESET;
    info_ = {.format = preset ? info_.format : 0,
             .fileSize = file_.size(),
             .viewPerspective = PERSP_TOP_LEFT,
             .colorOrder = PIXORDER_BGR,
             .page = 1,
             .pageCount = 1,
             .flags = preset};
    copyText(info_.compression, "None");
    setShortName(info_, call_.fileName);
  }

  bool tryFilter(FilterRecord& record) {
    if (callFilter(&record, &FilterRecord::fltInfo, &call_) != SUCCESS) return false;
    if (context_) {
      context_->entry = record.fltInfo;
      context_->filterIndex = indexOf(record);
    }
    return true;
  }

  bool tryEach(std::initializer_list<FormatCode> codes) {
    return std::ranges::any_of(codes, [&](FormatCode code) { return tryFilter(filterRecord(code)); });
  }

  // These filters open the file by name, which a handle of ours might prevent.
  Outcome tryEachClosed(std::initializer_list<FormatCode> codes, int32_t ifNotReopened) {
    file_.close();
    if (tryEach(codes)) return SUCCESS;
    return open() ? Outcome() : ifNotReopened;
  }

  int32_t tryLast(std::initializer_list<FormatCode> codes) { return tryEach(codes) ? SUCCESS : ERR_INVALID_FORMAT; }

  // JPEG and TIFF pages may follow each other in one file, so there the other filter gets its turn.
  Outcome askCachedFilter() {
    if (!context_ || !context_->entry) return {};
    if (!context_->readsHandle) file_.close();
    FilterRecord* record = filterAt(context_->filterIndex);
    const bool mixesPages = isOneOf(record, {"CMP", "TIF"});
    const int32_t code = callFilter(record, &FilterRecord::fltInfo, &call_);
    if (code == ERR_INFO_DONE || (code == SUCCESS && (info_.page == context_->page || !mixesPages))) return SUCCESS;
    freeFilterData(context_->filterIndex, context_->filterData, false);
    *context_ = {.page = context_->page, .flags = context_->flags, .bitsAsked = context_->bitsAsked};
    if (!mixesPages) return ERR_INVALID_FORMAT;
    return file_.isOpen() || open() ? Outcome() : ERR_FILE_OPEN;
  }

  // The fax filter counts the rows of a raw file whose description leaves that open.
  bool rawSizeIsKnown() const { return info_.width != RAW_SIZE_UNKNOWN && info_.height != RAW_SIZE_UNKNOWN; }

  Outcome tryPresetFormat() {
    if (!(info_.flags & FILEINFO_FORMAT_PRESET)) return {};
    FilterRecord* record = fmtRecordForFormat(info_.format).record;
    if (rawCompressionName(info_.format)) {
      rawWasTried_ = true;
      if (fmtGetRawFileInfo(call_.fileName, &info_) != SUCCESS) return {};
      return !isOneOf(record, {"FAX"}) || rawSizeIsKnown() || tryEach({"FAX"}) ? SUCCESS : Outcome();
    }
    if (!record) return {};
    if (isMemoryFile() && needsNamedFile(record)) return ERR_UNSUPPORTED_FORMAT;
    const bool known = tryFilter(*record) || (isOneOf(record, {"TIF"}) && tryEach({"CMP"})) ||
                       (isOneOf(record, {"CMP"}) && tryEach({"TIF"}));
    return known ? SUCCESS : Outcome();
  }

  int32_t followShortcut() {
    file_.close();
    Path target{};
    if constexpr (kIsWindows) {
      if (fmtResolveShortcut(call_.fileName, target.data()) != SUCCESS) return ERR_INVALID_FORMAT;
    } else {
      return ERR_INVALID_FORMAT;
    }
    call_.fileName = (fmtGetThreadState()->shortcutTarget = target).data();
    info_.flags |= FILEINFO_SHORTCUT;
    if (!open()) return ERR_FILE_OPEN;
    info_.fileSize = file_.size();
    return SUCCESS;
  }

  Outcome tryDetectedFormat() {
    FilterChoice choice = fmtDetectFormat(&call_);
    if (choice.special == DETECT_SHORTCUT) {
      if (const int32_t code = followShortcut(); code != SUCCESS) return code;
      choice = fmtDetectFormat(&call_);
    }
    if (!choice.record) return trySharedSignature(choice.special);
    if (isMemoryFile() && needsNamedFile(choice.record)) return ERR_UNSUPPORTED_FORMAT;
    return tryFilter(*choice.record) ? SUCCESS : Outcome();
  }

  Outcome trySharedSignature(DetectAnswer answer) {
    switch (answer) {
      case DETECT_NONE: return isAnnotationFile(file_.get()) ? ERR_INVALID_FORMAT : Outcome();
      case DETECT_EMPTY: return tryLast({"TXT"});
      case DETECT_SHORTCUT: break;  // to another shortcut
      case DETECT_0908: return tryLast({"ITG", "DGN"});
      case DETECT_RIFF: return tryEach({"ANI"}) ? SUCCESS : tryEachClosed({"AVI"}, ERR_FILE_OPEN);
      case DETECT_POSTSCRIPT: return (isKnownOnDisk() && tryEach({"PDF"})) || tryEach({"EPS"}) ? SUCCESS : Outcome();
      case DETECT_COMPOUND_FILE: return tryCompoundFile();
      case DETECT_TIFF_LIKE: return tryTiffLike();
    }
    return ERR_INVALID_FORMAT;
  }

  int32_t tryCompoundFile() {
    if (isMemoryFile()) return ERR_UNSUPPORTED_FORMAT;
    const Outcome outcome = tryEachClosed({"FPX", "AWD", "WRD"}, ERR_FILE_OPEN);
    return outcome ? *outcome : tryLast({"CMP"});
  }

  // A DICOM file may have a TIFF header in its preamble.
  int32_t tryTiffLike() {
    if (tryEach({"TIF", "CMP", "KDC", "TFX"})) return SUCCESS;
    const Outcome outcome = isKnownOnDisk() ? tryEachClosed({"DCS", "DCR"}, ERR_INVALID_FORMAT) : Outcome();
    return outcome ? *outcome : tryLast({"DIC"});
  }

  Outcome tryGeneralList() {
    for (const FormatCode code : kGeneralTrials) {
      FilterRecord& record = filterRecord(code);
      const bool skipped = isOneOf(&record, {"PDF"}) && !(info_.flags & FILEINFO_MAY_BE_PDF);
      if (!skipped && tryFilter(record)) return SUCCESS;
    }
    return {};
  }

  // A whole description is reported just as the callback gave it.
  int32_t fallBackToRaw() {
    file_.close();
    if (rawWasTried_ || fmtGetRawFileInfo(call_.fileName, &info_) != SUCCESS) return ERR_INVALID_FORMAT;
    if (rawSizeIsKnown()) return SUCCESS;
    return tryEach({"FAX"}) ? complete() : ERR_INVALID_FORMAT;
  }

  int32_t complete() {
    if (info_.bitsPerPixel == 32 || info_.bitsPerPixel == 64) info_.flags |= FILEINFO_ALPHA;
    defaultResolution(info_, info_.xResolution, call_.options.xResolution);
    defaultResolution(info_, info_.yResolution, call_.options.yResolution);
    info_.flags = (info_.flags & ~FILEINFO_FORMAT_PRESET) | FILEINFO_COMPLETE;
    if (!isUpright(info_.viewPerspective)) {
      info_.flags |= FILEINFO_TURNED;
      const bool asStored = call_.options.flags & (LOADOPT_KEEP_PERSPECTIVE | LOADOPT_DESCRIBE_AS_STORED);
      if (!context_ && !asStored) describeAsShown(info_);
    }
    if (info_.secondWidth == 0 && info_.secondHeight == 0) {
      info_.secondWidth = info_.width;
      info_.secondHeight = info_.height;
    }
    if (context_ && context_->entry) {
      context_->info = info_;
      context_->readsHandle = file_.isOpen();
    }
    return SUCCESS;
  }

  InfoFilterContext call_;
  FileInfo& info_;
  InfoContext* context_;
  ReadHandle file_;
  bool rawWasTried_ = false;
};

uint32_t requestKindOf(UserData request1, UserData request2) {
  if (request2 != 0) return REQUEST_DOCUMENT;
  return request1 != 0 ? REQUEST_FIRST_WORD : REQUEST_IMAGE;
}

}  // namespace

const char* fileformat::identifiedName(const char* file, const FileInfo& info) {
  return info.flags & FILEINFO_SHORTCUT ? fmtGetThreadState()->shortcutTarget.data() : file;
}

void fileformat::describeAsShown(FileInfo& info) {
  if (isTransposed(std::exchange(info.viewPerspective, PERSP_TOP_LEFT))) {
    std::swap(info.width, info.height);
    std::swap(info.secondWidth, info.secondHeight);
    std::swap(info.xResolution, info.yResolution);
  }
}

int32_t fmtIdentifyFile(const char* file, FileInfo* info, InfoContext* context, UserData request1, UserData request2,
                        const LoadOptions* options, LoadContext* load) {
  const FileThreadState& state = *fmtGetThreadState();
  fmtApplyFilterLists();
  const LoadWords& words = state.loadWords;
  Identification identification({
      .fileName = file,
      .info = info,
      .context = context,
      .threadWords = {words.infoWord, words.sharedWord, words.loadWords[0], words.loadWords[1]},
      .defaultWidth = words.defaultWidth,
      .defaultHeight = words.defaultHeight,
      .lastWord = words.lastWord,
      .request1 = request1,
      .load = load,
      .requestKind = requestKindOf(request1, request2),
      .request2 = request2,
      .defaultColors = state.defaultColors,
      .dpiOptions = state.dpiOptions,
      .renderOptions = state.renderOptions,
      .options = orDefault(options),
      .filterWords = {state.filterWords[0], state.filterWords[1]},
      .pageOptions = state.pageOptions,
      .documentParams = state.documentParams,
  });
  return identification.run();
}

int32_t WINAPI fmtGetFileInfo(const char* file, FileInfo* info, uint32_t infoSize, uint32_t flags,
                              const LoadOptions* options) {
  if (!file || !info) return ERR_INVALID_PARAMETER;
  if (infoSize != sizeof(FileInfo) || hasWrongSize(options)) return ERR_STRUCT_SIZE;
  InfoContext context;
  if (flags & GETINFO_CALLER_FLAG) context.flags |= INFOCTX_CALLER_FLAG;
  if (flags & GETINFO_MEMORY_FILE) context.flags |= INFOCTX_MEMORY_FILE;
  *info = {};
  const int32_t code = fmtIdentifyFile(file, info, &context, 0, 0, options, nullptr);
  info->size = sizeof(FileInfo);
  freeFilterData(context.filterIndex, context.filterData, false);
  return code;
}

}  // namespace vexo
