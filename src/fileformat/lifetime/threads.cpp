#include "fileformat/lifetime/threads.h"

#include <mutex>
#include <new>
#include <utility>

#include "fileformat/detection/shortcut.h"
#include "fileformat/filters/filter_table.h"
#include "fileformat/load/load.h"
#include "fileformat/metadata/markers.h"
#include "kernel/base/file_layer_hook.h"
#include "kernel/base/memory.h"
#include "kernel/base/thread_slots.h"

namespace vexo {
namespace {

constinit RecordSlot stateSlot(fmtFreeThreadState);

constinit platform::SpinLock sharedLock;
constinit uint32_t recordCount = 0;
constinit bool sharedIsSetUp = false;

// The fallback record needs the shared parts too, so they do not depend on a record being made.
void noteAttempt(bool created) {
  const std::lock_guard lock(sharedLock);
  if (created) ++recordCount;
  if (std::exchange(sharedIsSetUp, true)) return;
  fmtInitFilterTable(toolkitModule());
  fmtInstallMemoryLoadHook();
}

void noteDestroyed() {
  const std::lock_guard lock(sharedLock);
  if (--recordCount > 0) return;
  if constexpr (kIsWindows) fmtUnbindOle32();
  fmtResetFilterTable();
  sharedIsSetUp = false;
}

}  // namespace

FileThreadState* WINAPI fmtGetThreadState() {
  void* record = stateSlot.get();
  if (!record && fmtCreateThreadState()) record = stateSlot.get();
  static FileThreadState fallback;
  return record ? static_cast<FileThreadState*>(record) : &fallback;
}

BOOL WINAPI fmtCreateThreadState() {
  if (stateSlot.get()) return TRUE;
  // The records of ended threads go before this one is counted: when they were the last, the shared parts are torn
  // down, and this record sets them up anew.
  imgCleanupExitedThreads();
  if (auto* record = new (std::nothrow) FileThreadState) {
    noteAttempt(true);
    if (stateSlot.set(record)) return TRUE;
    fmtFreeThreadState(record);
  }
  noteAttempt(false);
  return FALSE;
}

void WINAPI fmtFreeThreadState(void* record) {
  auto* state = static_cast<FileThreadState*>(record);
  if (!state) return;
  if (state->extraSize > 0) imgFreeMemory(state->extraData);
  for (const Comment& comment : state->comments) imgFreeMemory(comment.data);
  freeTagList(state->tagList);
  fmtFreeMarkers(state->saveMarkers);
  delete state;
  noteDestroyed();
}

int32_t WINAPI fmtInstallMemoryLoadHook() {
  const auto hook = reinterpret_cast<UserData>(&fmtLoadFromMemory);
  return imgSetFileLayerHook(&hook);
}

}  // namespace vexo
