#include "kernel/base/thread_settings.h"

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

#include "kernel/base/hot_key.h"
#include "kernel/base/thread_slots.h"
#include "platform/module.h"
#include "platform/result.h"

namespace vexo {
namespace {

constinit RecordSlot settingsSlot(imgDestroyThreadSettings);
constinit std::atomic<HINSTANCE> moduleHandle = nullptr;

constinit platform::SpinLock recordCountLock;
constinit uint32_t recordCount = 0;

void noteCreated() {
  const std::lock_guard lock(recordCountLock);
  if (recordCount++ > 0) return;
  if constexpr (kIsWindows) imgRegisterHotKeyClass();
}

void noteDestroyed() {
  const std::lock_guard lock(recordCountLock);
  if (--recordCount > 0) return;
  if constexpr (kIsWindows) imgUnregisterHotKeyClass();
}

template <class Value>
void replace(Value& setting, Value value, Value* old) {
  const Value previous = std::exchange(setting, value);
  if (old) *old = previous;
}

}  // namespace

ThreadSettings& threadSettings() {
  if (ThreadSettings* record = imgGetThreadSettings()) return *record;
  static ThreadSettings fallback;
  return fallback;
}

ThreadSettings* WINAPI imgGetThreadSettings() {
  void* record = settingsSlot.get();
  if (!record && imgCreateThreadSettings()) record = settingsSlot.get();
  return static_cast<ThreadSettings*>(record);
}

BOOL WINAPI imgCreateThreadSettings() {
  if (settingsSlot.get()) return TRUE;
  auto* record = new (std::nothrow) ThreadSettings;
  if (!record) return FALSE;
  noteCreated();
  if (settingsSlot.set(record)) return TRUE;
  imgDestroyThreadSettings(record);
  return FALSE;
}

void WINAPI imgDestroyThreadSettings(void* record) {
  auto* settings = static_cast<ThreadSettings*>(record);
  if (!settings) return;
  if constexpr (kIsWindows) releaseHotKey(*settings);
  delete settings;
  noteDestroyed();
}

void WINAPI imgCopyThreadSettings(const ThreadSettings* source) {
  ThreadSettings* own = source ? imgGetThreadSettings() : nullptr;
  if (!own) return;
  own->fileCallbacks = source->fileCallbacks;
  own->defaultDitherMethod = source->defaultDitherMethod;
  own->defaultXResolution = source->defaultXResolution;
  own->defaultYResolution = source->defaultYResolution;
  own->defaultMemoryKind = source->defaultMemoryKind;
}

void setToolkitModule(HINSTANCE module) { moduleHandle = module; }

HINSTANCE toolkitModule() {
  HINSTANCE module = moduleHandle;
  return module ? module : platform::mainModule();
}

int32_t WINAPI imgGetDefaultXResolution() { return threadSettings().defaultXResolution; }

int32_t WINAPI imgSetDefaultXResolution(int32_t resolution) {
  return std::exchange(threadSettings().defaultXResolution, resolution);
}

int32_t WINAPI imgGetDefaultYResolution() { return threadSettings().defaultYResolution; }

int32_t WINAPI imgSetDefaultYResolution(int32_t resolution) {
  return std::exchange(threadSettings().defaultYResolution, resolution);
}

InverseColorTable* WINAPI imgGetUserPalette() { return threadSettings().userPalette; }

InverseColorTable* WINAPI imgSetUserPalette(InverseColorTable* palette) {
  return std::exchange(threadSettings().userPalette, palette);
}

uint32_t WINAPI imgGetDefaultDitherMethod() { return threadSettings().defaultDitherMethod; }

int32_t WINAPI imgSetDefaultDitherMethod(uint32_t method) {
  if (method > DITHER_LAST) return ERR_INVALID_PARAMETER;
  threadSettings().defaultDitherMethod = method;
  return SUCCESS;
}

int32_t WINAPI imgSetAuxiliaryWords(UserData first, UserData second) {
  threadSettings().auxiliaryWords = {first, second};
  return SUCCESS;
}

StatusCallback WINAPI imgGetStatusCallback(UserData* userData) {
  const ThreadSettings& settings = threadSettings();
  if (userData) *userData = settings.statusUserData;
  return settings.statusCallback;
}

void WINAPI imgSetStatusCallback(StatusCallback callback, UserData userData, StatusCallback* old,
                                 UserData* oldUserData) {
  ThreadSettings& settings = threadSettings();
  replace(settings.statusCallback, callback, old);
  replace(settings.statusUserData, userData, oldUserData);
}

StatusCallback WINAPI imgGetCopyStatusCallback(UserData* userData) {
  const ThreadSettings& settings = threadSettings();
  if (userData) *userData = settings.copyStatusUserData;
  return settings.copyStatusCallback;
}

void WINAPI imgSetCopyStatusCallback(StatusCallback callback, UserData userData, StatusCallback* old,
                                     UserData* oldUserData) {
  ThreadSettings& settings = threadSettings();
  replace(settings.copyStatusCallback, callback, old);
  replace(settings.copyStatusUserData, userData, oldUserData);
}

}  // namespace vexo
