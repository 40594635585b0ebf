#include "platform/clock.h"

#include "platform/windows_types.h"

namespace vexo::platform {
namespace {

// The 32-bit C runtime's own clock ends in 2038.
std::tm now(void(WINAPI* read)(SYSTEMTIME*)) {
  constexpr int kFirstYear = 1900;
  SYSTEMTIME time{};
  read(&time);
  return {time.wSecond, time.wMinute, time.wHour, time.wDay, time.wMonth - 1, time.wYear - kFirstYear, time.wDayOfWeek};
}

}  // namespace

std::tm universalTime() { return now(GetSystemTime); }

std::tm localTime() { return now(GetLocalTime); }

}  // namespace vexo::platform
