#include "dicom/base/uid.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/guard.h"
#include "platform/thread.h"

namespace vexo {
namespace {

// UUID time: units of 100 ns since the Gregorian calendar began, marked as version 1 in its top 16 bits.
using UuidTicks = std::chrono::duration<uint64_t, std::ratio<1, 10'000'000>>;
constexpr uint64_t kTicksBefore1970 = 0x01B21DD213814000;
constexpr uint64_t kTimeBasedVersion = uint64_t{0x1000} << 48;

constexpr size_t kCharactersAfterRoot = 44;
static_assert(sizeof VEXO_UID_ROOT + kCharactersAfterRoot <= sizeof(DicomUid));

// Later than every earlier call's, however coarse the clock is and even when it is set back.
uint64_t uniqueTime() {
  static std::atomic<uint64_t> latest = 0;
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  const uint64_t now = std::chrono::duration_cast<UuidTicks>(since1970).count() + kTicksBefore1970;
  uint64_t before = latest;
  while (!latest.compare_exchange_weak(before, std::max(now, before + 1))) {
  }
  return std::max(now, before + 1) | kTimeBasedVersion;
}

// Tells machines apart, even ones that were started together.
uint32_t saltedTickCount() {
  static const uint32_t salt = guarded(uint32_t{0}, [] { return static_cast<uint32_t>(std::random_device()()); });
  const auto running = std::chrono::steady_clock::now().time_since_epoch();
  return salt + static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(running).count());
}

}  // namespace

const char* const DCM_UID_ROOT = VEXO_UID_ROOT;
const char* const DCM_IMPLEMENTATION_CLASS_UID = VEXO_IMPLEMENTATION_CLASS_UID;
const char* const DCM_IMPLEMENTATION_VERSION_NAME = VEXO_IMPLEMENTATION_VERSION_NAME;

DicomUid dcmCreateUid() {
  const uint64_t time = uniqueTime();
  const uint32_t process = platform::currentProcessId();
  const uint32_t ticks = saltedTickCount();
  const auto word = [](uint64_t value, int index) { return unsigned{static_cast<uint16_t>(value >> (16 * index))}; };
  DicomUid uid{};
  std::snprintf(uid.data(), uid.size(), "%s.0.1%010u%05u%05u%05u%05u%05u%05u", DCM_UID_ROOT,
                static_cast<unsigned>(time), word(time, 2), word(time, 3), word(process, 1), word(ticks, 1),
                word(ticks, 0), word(process, 0));
  return uid;
}

}  // namespace vexo
