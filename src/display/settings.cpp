#include "display/settings.h"

#include <cstring>
#include <mutex>
#include <new>

#include "display/region_format.h"
#include "geometry/region/startup.h"
#include "kernel/base/thread_slots.h"
#include "kernel/descriptor/region.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

constinit RecordSlot settingsSlot(dspThreadDetach);
constinit std::atomic<uint32_t> fallbackFlags = 0;

constinit platform::SpinLock recordCountLock;
constinit uint32_t recordCount = 0;

void noteCreated() {
  const std::lock_guard lock(recordCountLock);
  if (recordCount++ > 0) return;
  if constexpr (kIsWindows) dspRegisterClipboardFormat();
  dspInstallRegionHooks();
}

void noteDestroyed() {
  const std::lock_guard lock(recordCountLock);
  --recordCount;
}

}  // namespace

DibInfo::DibInfo() : header{.biSize = sizeof(BITMAPINFOHEADER), .biPlanes = 1, .biCompression = BI_RGB}, colors{} {
  fillIndices();
}

void DibInfo::fillIndices() {
  auto* table = reinterpret_cast<uint8_t*>(colors.data());
  for (uint32_t index = 0; index < kMaxPaletteColors; ++index) storeLittle<WORD>(table + index * sizeof(WORD), index);
}

DisplaySettings* displaySettings() {
  void* record = settingsSlot.get();
  if (!record && dspInitThread()) record = settingsSlot.get();
  return static_cast<DisplaySettings*>(record);
}

BOOL WINAPI dspInitThread() {
  if (settingsSlot.get()) return TRUE;
  auto* record = new (std::nothrow) DisplaySettings;
  if (!record) return FALSE;
  noteCreated();
  if (settingsSlot.set(record)) return TRUE;
  dspThreadDetach(record);
  return FALSE;
}

void WINAPI dspThreadDetach(void* record) {
  if (!record) return;
  delete static_cast<DisplaySettings*>(record);
  noteDestroyed();
}

uint32_t WINAPI dspSetDisplayMode(uint32_t mask, uint32_t value) {
  DisplaySettings* settings = displaySettings();
  std::atomic<uint32_t>& flags = settings ? settings->flags : fallbackFlags;
  const uint32_t previous = flags.exchange((flags & ~mask) | (value & mask));
  if (settings && (flags & ~previous & DISP_PALETTE_INDICES)) settings->bitmapInfo.fillIndices();
  return previous;
}

uint32_t WINAPI dspGetDisplayMode() {
  const DisplaySettings* settings = displaySettings();
  return settings ? settings->flags : fallbackFlags;
}

// Other threads may be calling through the table, which has no lock, so one that is right already is not written.
void WINAPI dspInstallRegionHooks() {
  const RegionHooks hooks = standardRegionHooks();
  if (std::memcmp(&hooks, &regionHooks(), sizeof hooks) != 0) imgSetRegionHooks(&hooks);
}

void WINAPI dspRemoveRegionHooks() {
  const RegionHooks none{};
  imgSetRegionHooks(&none);
}

}  // namespace vexo
