// The format filters: entry points that are bound by name in the toolkit's module, one set for each format code.
//
// The entry "fltInfo" of the code "DIC" is exported as "_fltInfoDIC@4". One table serves all threads. Its lock is never
// held while a filter runs.
#pragma once

#include <array>
#include <cstdint>

#include "fileformat/filters/format_code.h"
#include "platform/result.h"
#include "platform/thread.h"
#include "platform/windows_types.h"

namespace vexo {

// The argument is the entry's own kind of context, which the operation that calls the entry declares.
using FilterEntry = int32_t(WINAPI*)(void* context);

// The one entry of another shape. The word is 1 after a save.
using FreeDataEntry = int32_t(WINAPI*)(void* data, uint32_t afterSave);

inline constexpr uint32_t FILTER_UNBOUND = 0;
inline constexpr uint32_t FILTER_BOUND = 32;  // its names have been looked up, whatever was found

struct FilterRecord {
  uint32_t state;
  uint32_t available;  // 0 once none of fltInfo, fltLoad and fltSave was found
  uint32_t ignored;
  uint32_t fixed;  // preloaded, and never in the recency list
  uint32_t useCount;
  FilterRecord* next;  // acquired more recently
  FilterRecord* prev;
  char code[kCodeStep];
  FilterEntry fltLoad, fltSave, fltInfo;
  FilterEntry fltComment, fltSizeComment, fltGetComment, fltSetComment;
  FilterEntry fltGetRes, fltGetStamp, fltSetStamp;
  FilterEntry fltStartCompressBuffer, fltCompressBuffer, fltEndCompressBuffer;
  FilterEntry fltEnumDimensions, fltSetDimension, fltGetDimension;
  FilterEntry fltGetTransforms, fltSetTransforms;
  FilterEntry fltGetTag, fltSetTag;
  FilterEntry fltStartSaveData, fltSaveData, fltStopSaveData;
  FilterEntry fltDeletePage, fltFreeData, fltTransform, fltGetExtension, fltGetMarkers;
};

static_assert(!kIs32Bit || sizeof(FilterRecord) == 36 * 4);

enum class FilterListState : uint32_t { neverApplied, applied, changed };

struct FilterTable {
  static constexpr uint32_t kDefaultCacheLimit = 10;
  using CodeList = std::array<char, 1024>;

  std::array<FilterRecord, kFilterCount> records{};
  FilterRecord* head = nullptr;
  FilterRecord* tail = nullptr;
  uint32_t cachedCount = 0;
  uint32_t cacheLimit = kDefaultCacheLimit;
  uint32_t fixedCount = 4;
  FilterListState listState = FilterListState::neverApplied;
  CodeList preloadList{"FAX,CMP,TIF,JBG,VMB,BMP,PCX"};
  CodeList ignoreList{};
  platform::CriticalSection tableLock;
  HMODULE moduleHandle = nullptr;
};

FilterTable& filterTable();
inline FilterRecord& filterRecord(FormatCode code) { return filterTable().records[code.index]; }

// Null for an index outside the table.
FilterRecord* filterAt(int32_t index);
inline int32_t indexOf(const FilterRecord& record) {
  return static_cast<int32_t>(&record - filterTable().records.data());
}

// Signatures that several filters share, or none has.
enum DetectAnswer : int32_t {
  DETECT_NONE = 0,
  DETECT_EMPTY = -1,
  DETECT_SHORTCUT = -2,
  DETECT_COMPOUND_FILE = -3,
  DETECT_0908 = -4,
  DETECT_RIFF = -5,
  DETECT_POSTSCRIPT = -6,
  DETECT_TIFF_LIKE = -7,
};

// One filter, or else why there is not just one.
struct FilterChoice {
  FilterChoice(DetectAnswer answer) : special(answer) {}
  explicit FilterChoice(FormatCode code) : record(&filterRecord(code)) {}

  FilterRecord* record = nullptr;
  DetectAnswer special = DETECT_NONE;
};

// For the first and the last of the layer's threads.
void fmtInitFilterTable(HMODULE module);
void fmtResetFilterTable();

// The caller holds the table's lock.
void fmtBindFilter(FilterRecord* record);

// Each acquire that succeeds needs one release, which hands `result` back.
BOOL WINAPI fmtAcquireFilter(FilterRecord* record);
int32_t WINAPI fmtReleaseFilter(int32_t result, FilterRecord* record);

// A list is codes with any one character between them. It counts from the next apply that finds no filter in use. The
// first `fixedCount` preloaded filters are fixed; a negative limit is the default, and a null list keeps the old one.
int32_t WINAPI fmtSetPreloadFilters(int32_t fixedCount, int32_t cacheLimit, const char* list);
int32_t WINAPI fmtSetIgnoredFilters(const char* list);
void WINAPI fmtApplyFilterLists();

struct FilterEntries {
  uint32_t reserved;  // not written
  FilterEntry fltInfo;
  FilterEntry fltLoad;
  FilterEntry fltSave;
};

// TRUE when all three are there. It binds nothing.
BOOL WINAPI fmtGetFilterEntries(FilterEntries* out, int32_t index);

FilterEntry WINAPI fmtGetFilterProc(HMODULE module, const char* entryName, const char* code);
HMODULE WINAPI fmtLoadLibrary(uint32_t reserved, const char* file);
const char* WINAPI fmtGetFileNamePart(const char* path);

namespace fileformat {

// Acquires, calls and releases. No record, a refused acquire and a missing entry are ERR_UNSUPPORTED_FORMAT.
int32_t callFilter(FilterRecord* record, FilterEntry FilterRecord::*entry, void* context);

// Gives a block back to the filter that made it, or frees it as global memory. Null is ignored.
void freeFilterData(int32_t filterIndex, void* data, bool afterSave);

}  // namespace fileformat
}  // namespace vexo
