// How a thread paints. Each thread gets its own record on first use, and only that thread touches it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "kernel/palette/palette.h"

namespace vexo {

enum DisplayMode : uint32_t {
  DISP_ORDERED_DITHER = 0x001,    // a matrix in place of error diffusion
  DISP_DIRECT_DIB = 0x002,        // GDI may scale a bitmap that it can read as it is
  DISP_PALETTE_INDICES = 0x004,   // pixels of up to 8 bits index the palette that is selected in the DC
  DISP_DITHER = 0x008,            // on devices of up to 8 bits
  DISP_MONO_A = 0x010,            // black-and-white pictures are scaled to gray
  DISP_ALT_MATRIX = 0x020,        // the clustered matrix for 1-bit devices
  DISP_MONO_B = 0x040,            // black-and-white pictures are scaled so that black lines survive
  DISP_FIXED_PALETTE = 0x080,     // dither even what would fit the device
  DISP_CUBE_PALETTE = 0x100,      // 8-bit devices get the 6 x 6 x 6 cube in place of 3-3-2
  DISP_RESAMPLE_AVERAGE = 0x200,  // scale by averaging
  DISP_RESAMPLE = 0x400,          // scale by cubic interpolation, unless averaging is asked for too
};

// A BITMAPINFO with room for a whole colour table.
struct DibInfo {
  BITMAPINFOHEADER header;
  std::array<RGBQUAD, kMaxPaletteColors> colors;

  // An empty header, and the table of indices.
  DibInfo();

  // Makes the table the 16-bit numbers 0 to 255.
  void fillIndices();
};

struct DisplaySettings {
  DibInfo bitmapInfo;  // of the paint in progress
  DibInfo printerBitmapInfo;
  std::atomic<uint32_t> flags = DISP_PALETTE_INDICES | DISP_DITHER;
};

// The calling thread's record; null when out of memory. Threads without one share their flags, which start as 0.
DisplaySettings* displaySettings();

// The process's first record registers the clipboard format and installs the region hooks.
BOOL WINAPI dspInitThread();
void WINAPI dspThreadDetach(void* record);

// Sets the bits of `mask` to those of `value`, and gives the previous flags.
uint32_t WINAPI dspSetDisplayMode(uint32_t mask, uint32_t value);
uint32_t WINAPI dspGetDisplayMode();

// Changes some of the thread's flags for its lifetime.
class ScopedDisplayMode {
 public:
  ScopedDisplayMode(uint32_t mask, uint32_t value) : mask_(mask), previous_(dspSetDisplayMode(mask, value)) {}
  ScopedDisplayMode(const ScopedDisplayMode&) = delete;
  ScopedDisplayMode& operator=(const ScopedDisplayMode&) = delete;
  ~ScopedDisplayMode() { dspSetDisplayMode(mask_, previous_); }

 private:
  uint32_t mask_;
  uint32_t previous_;
};

// These replace whatever table the kernel has.
void WINAPI dspInstallRegionHooks();
void WINAPI dspRemoveRegionHooks();

}  // namespace vexo
