#include "platform/clock.h"

namespace vexo::platform {
namespace {

std::tm now(std::tm* (*split)(const std::time_t*, std::tm*)) {
  const std::time_t seconds = std::time(nullptr);
  std::tm fields{};
  split(&seconds, &fields);
  return fields;
}

}  // namespace

std::tm universalTime() { return now(gmtime_r); }

std::tm localTime() { return now(localtime_r); }

}  // namespace vexo::platform
