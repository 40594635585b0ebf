// The processors that a Windows test or benchmark runs on.
#pragma once

#include <windows.h>

#include <bit>

namespace vexo::test {

// The first `cores` processors of the process's affinity mask become the whole of it while this lives; false when the
// mask has fewer.
class NarrowedAffinity {
 public:
  explicit NarrowedAffinity(int cores) {
    DWORD_PTR system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &whole_, &system);
    DWORD_PTR narrowed = 0;
    for (DWORD_PTR bit = 1; bit != 0 && std::popcount(narrowed) < cores; bit <<= 1) narrowed |= whole_ & bit;
    narrowed_ = std::popcount(narrowed) == cores && SetProcessAffinityMask(GetCurrentProcess(), narrowed);
  }
  NarrowedAffinity(const NarrowedAffinity&) = delete;
  NarrowedAffinity& operator=(const NarrowedAffinity&) = delete;
  ~NarrowedAffinity() { SetProcessAffinityMask(GetCurrentProcess(), whole_); }

  explicit operator bool() const { return narrowed_; }

 private:
  DWORD_PTR whole_ = 0;
  bool narrowed_ = false;
};

}  // namespace vexo::test
