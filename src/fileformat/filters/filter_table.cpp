#include "fileformat/filters/filter_table.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "fileformat/state/thread_state.h"
#include "kernel/base/memory.h"
#include "platform/module.h"
#include "platform/text.h"

namespace vexo {
namespace {

struct NamedEntry {
  const char* name;
  FilterEntry FilterRecord::*field;
};

constexpr NamedEntry kEntries[] = {
    {"fltInfo", &FilterRecord::fltInfo},
    {"fltSave", &FilterRecord::fltSave},
    {"fltLoad", &FilterRecord::fltLoad},
    {"fltComment", &FilterRecord::fltComment},
    {"fltSizeComment", &FilterRecord::fltSizeComment},
    {"fltGetComment", &FilterRecord::fltGetComment},
    {"fltSetComment", &FilterRecord::fltSetComment},
    {"fltGetRes", &FilterRecord::fltGetRes},
    {"fltGetStamp", &FilterRecord::fltGetStamp},
    {"fltSetStamp", &FilterRecord::fltSetStamp},
    {"fltStartCompressBuffer", &FilterRecord::fltStartCompressBuffer},
    {"fltCompressBuffer", &FilterRecord::fltCompressBuffer},
    {"fltEndCompressBuffer", &FilterRecord::fltEndCompressBuffer},
    {"fltEnumDimensions", &FilterRecord::fltEnumDimensions},
    {"fltSetDimension", &FilterRecord::fltSetDimension},
    {"fltGetDimension", &FilterRecord::fltGetDimension},
    {"fltGetTransforms", &FilterRecord::fltGetTransforms},
    {"fltSetTransforms", &FilterRecord::fltSetTransforms},
    {"fltGetTag", &FilterRecord::fltGetTag},
    {"fltSetTag", &FilterRecord::fltSetTag},
    {"fltStartSaveData", &FilterRecord::fltStartSaveData},
    {"fltSaveData", &FilterRecord::fltSaveData},
    {"fltStopSaveData", &FilterRecord::fltStopSaveData},
    {"fltDeletePage", &FilterRecord::fltDeletePage},
    {"fltFreeData", &FilterRecord::fltFreeData},
    {"fltTransform", &FilterRecord::fltTransform},
    {"fltGetExtension", &FilterRecord::fltGetExtension},
    {"fltGetMarkers", &FilterRecord::fltGetMarkers},
};

// The table's lock is held in all of these.

void unlink(FilterTable& table, FilterRecord& record) {
  if (!record.next && table.tail != &record) return;
  (record.prev ? record.prev->next : table.head) = record.next;
  (record.next ? record.next->prev : table.tail) = record.prev;
  record.next = record.prev = nullptr;
}

void makeMostRecent(FilterTable& table, FilterRecord& record) {
  unlink(table, record);
  record.prev = table.tail;
  (table.tail ? table.tail->next : table.head) = &record;
  table.tail = &record;
}

// An evicted record stays bound, and is not counted again when it comes back.
void evict(FilterTable& table) {
  for (FilterRecord* next = table.head; next && table.cachedCount > table.cacheLimit;) {
    FilterRecord& record = *std::exchange(next, next->next);
    if (record.useCount > 0) continue;
    unlink(table, record);
    --table.cachedCount;
  }
}

bool acquire(FilterTable& table, FilterRecord& record) {
  const bool isNew = record.state == FILTER_UNBOUND;
  if (isNew) {
    if (table.cacheLimit == 0) return false;
    fmtBindFilter(&record);
    if (record.state == FILTER_UNBOUND || record.fixed) return false;
  }
  ++record.useCount;
  if (!record.fixed) makeMostRecent(table, record);
  if (isNew) {
    ++table.cachedCount;
    evict(table);
  }
  return true;
}

void upperCase(FilterTable::CodeList& list) {
  for (char& letter : list) {
    if (letter >= 'a' && letter <= 'z') letter += 'A' - 'a';
  }
}

template <class Visit>
void forEachListed(FilterTable& table, std::string_view list, Visit visit) {
  for (size_t at = 0; at + kCodeLength <= list.size(); at += kCodeStep) {
    if (const auto index = indexOfCode(list.substr(at, kCodeLength))) visit(table.records[*index]);
  }
}

void preload(FilterTable& table) {
  const uint64_t most = uint64_t{table.cacheLimit} + table.fixedCount;
  uint32_t counted = 0;
  table.cachedCount = 0;
  forEachListed(table, textOf(table.preloadList), [&](FilterRecord& record) {
    if (counted >= most) return;
    if (counted < table.fixedCount) {
      fmtBindFilter(&record);
      record.fixed = record.state != FILTER_UNBOUND;
    } else if (acquire(table, record)) {
      --record.useCount;
    }
    if (record.state != FILTER_UNBOUND) ++counted;
  });
  table.cachedCount = counted - std::min(counted, table.fixedCount);
}

// A setter may be a thread's first call, and the table must have its codes by then.
FilterTable& readyTable() {
  fmtGetThreadState();
  return filterTable();
}

}  // namespace

FilterTable& filterTable() {
  static FilterTable table;
  return table;
}

FilterRecord* filterAt(int32_t index) {
  return static_cast<uint32_t>(index) < kFilterCount ? &filterTable().records[index] : nullptr;
}

void fmtInitFilterTable(HMODULE module) {
  FilterTable& table = filterTable();
  const std::lock_guard lock(table.tableLock);
  table.moduleHandle = module;
  table.head = table.tail = nullptr;
  table.listState = FilterListState::neverApplied;
  for (FilterRecord& record : table.records) {
    record = {.available = 1};
    copyText(record.code, kFormatCodes.substr(indexOf(record) * kCodeStep, kCodeLength));
  }
}

void fmtResetFilterTable() {
  FilterTable& table = filterTable();
  const std::lock_guard lock(table.tableLock);
  table.moduleHandle = nullptr;
  table.head = table.tail = nullptr;
  table.cachedCount = 0;
}

void fmtBindFilter(FilterRecord* record) {
  // Other threads call a bound record's entries without the lock, so they are written only once.
  if (!record->available || record->ignored || record->state == FILTER_BOUND) return;
  for (const NamedEntry& entry : kEntries) {
    record->*entry.field = fmtGetFilterProc(filterTable().moduleHandle, entry.name, record->code);
  }
  record->available = record->fltInfo || record->fltLoad || record->fltSave;
  record->state = FILTER_BOUND;
}

BOOL WINAPI fmtAcquireFilter(FilterRecord* record) {
  FilterTable& table = readyTable();
  const std::lock_guard lock(table.tableLock);
  return record && acquire(table, *record);
}

int32_t WINAPI fmtReleaseFilter(int32_t result, FilterRecord* record) {
  const std::lock_guard lock(filterTable().tableLock);
  if (record && record->state != FILTER_UNBOUND && record->useCount > 0) --record->useCount;
  return result;
}

int32_t WINAPI fmtSetPreloadFilters(int32_t fixedCount, int32_t cacheLimit, const char* list) {
  FilterTable& table = readyTable();
  const std::lock_guard lock(table.tableLock);
  table.fixedCount = std::max(fixedCount, 0);
  table.cacheLimit = cacheLimit >= 0 ? cacheLimit : FilterTable::kDefaultCacheLimit;
  if (list) copyText(table.preloadList, list);
  table.listState = FilterListState::changed;
  return SUCCESS;
}

int32_t WINAPI fmtSetIgnoredFilters(const char* list) {
  if (!list) return ERR_INVALID_PARAMETER;
  FilterTable& table = readyTable();
  const std::lock_guard lock(table.tableLock);
  copyText(table.ignoreList, list);
  table.listState = FilterListState::changed;
  return SUCCESS;
}

void WINAPI fmtApplyFilterLists() {
  FilterTable& table = readyTable();
  const std::lock_guard lock(table.tableLock);
  if (table.listState == FilterListState::applied) return;
  upperCase(table.preloadList);
  upperCase(table.ignoreList);
  if (table.listState == FilterListState::changed) {
    if (std::ranges::any_of(table.records, &FilterRecord::useCount)) return;
    table.head = table.tail = nullptr;
    for (FilterRecord& record : table.records) {
      record.ignored = record.fixed = 0;
      record.next = record.prev = nullptr;
    }
  }
  forEachListed(table, textOf(table.ignoreList), [&](FilterRecord& record) {
    record.ignored = textOf(table.preloadList).find(record.code) == std::string_view::npos;
  });
  preload(table);
  table.listState = FilterListState::applied;
}

BOOL WINAPI fmtGetFilterEntries(FilterEntries* out, int32_t index) {
  const FilterRecord* record = filterAt(index);
  if (!out || !record) return FALSE;
  out->fltInfo = record->fltInfo;
  out->fltLoad = record->fltLoad;
  out->fltSave = record->fltSave;
  return out->fltInfo && out->fltLoad && out->fltSave;
}

FilterEntry WINAPI fmtGetFilterProc(HMODULE module, const char* entryName, const char* code) {
  if (!entryName || !code) return nullptr;
  char name[MAX_PATH];
  const int length = std::snprintf(name, sizeof name, "_%s%s@4", entryName, code);
  return length < MAX_PATH ? platform::findExportAs<FilterEntry>(module, name) : nullptr;
}

HMODULE WINAPI fmtLoadLibrary(uint32_t, const char* file) { return file ? platform::loadModule(file) : nullptr; }

const char* WINAPI fmtGetFileNamePart(const char* path) {
  if (!path) return nullptr;
  const size_t separator = std::string_view(path).find_last_of(":\\/");
  return separator == std::string_view::npos ? path : path + separator + 1;
}

namespace fileformat {

int32_t callFilter(FilterRecord* record, FilterEntry FilterRecord::*entry, void* context) {
  if (!fmtAcquireFilter(record)) return ERR_UNSUPPORTED_FORMAT;
  return fmtReleaseFilter(record->*entry ? (record->*entry)(context) : ERR_UNSUPPORTED_FORMAT, record);
}

void freeFilterData(int32_t filterIndex, void* data, bool afterSave) {
  if (!data) return;
  FilterRecord* record = filterAt(filterIndex);
  const bool acquired = fmtAcquireFilter(record);
  if (acquired && record->fltFreeData) {
    const auto entry = reinterpret_cast<platform::AnyFunction>(record->fltFreeData);
    reinterpret_cast<FreeDataEntry>(entry)(data, afterSave);
  } else {
    imgGlobalFree(data);
  }
  if (acquired) fmtReleaseFilter(SUCCESS, record);
}

}  // namespace fileformat
}  // namespace vexo
