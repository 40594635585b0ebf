#include "platform/cpu.h"

#include <cpuid.h>

#include <array>

namespace vexo::platform {
namespace {

bool hasLzcnt() {
  constexpr unsigned kExtendedFeatures = 0x80000001;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(kExtendedFeatures, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_LZCNT) != 0;
}

// The compiler's test also asks whether the operating system saves the wide registers.
bool hasAvx2Level() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt") && hasLzcnt();
}

}  // namespace

std::span<const SimdLevel> supportedSimdLevels() {
  static constexpr std::array kLevels{SimdLevel::plain, SimdLevel::sse2, SimdLevel::avx2};
  // All of the module is compiled for SSE2, so only the last level is in question.
  static const size_t count = hasAvx2Level() ? kLevels.size() : kLevels.size() - 1;
  return std::span(kLevels).first(count);
}

}  // namespace vexo::platform
