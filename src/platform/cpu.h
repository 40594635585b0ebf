// Which vector kernels this processor can run.
#pragma once

#include <span>

// Marks a function that may use all that SimdLevel::avx2 promises. Marking functions, where a compiler flag would mark
// a file, keeps AVX2 out of the inline functions that the linker shares with the other files.
#define VEXO_AVX2 __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))

namespace vexo::platform {

enum class SimdLevel {
  plain,  // the reference that every other kernel must equal
  sse2,
  avx2,  // with BMI1, BMI2, LZCNT and POPCNT
};

// Every level that runs here, from plain up to the best.
std::span<const SimdLevel> supportedSimdLevels();

inline SimdLevel bestSimdLevel() { return supportedSimdLevels().back(); }

}  // namespace vexo::platform
