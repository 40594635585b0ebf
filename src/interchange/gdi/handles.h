// Device contexts, GDI objects and palette selections that end with their scope. For Windows only.
#pragma once

#include <windows.h>

#include "platform/gdi.h"
#include "platform/guard.h"

namespace vexo::interchange {

using MemoryDc = Owned<HDC, DeleteDC>;

template <class Handle>
using GdiObject = Owned<Handle, platform::deleteGdiObject>;

// That of the screen for a null window.
class WindowDc {
 public:
  explicit WindowDc(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }

  explicit operator bool() const { return dc_ != nullptr; }
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// Selected in the foreground and realised. A null palette leaves the DC alone.
class RealizedPalette {
 public:
  RealizedPalette(HDC dc, HPALETTE palette)
      : dc_(dc), previous_(palette ? SelectPalette(dc, palette, FALSE) : nullptr) {
    if (previous_) RealizePalette(dc);
  }
  RealizedPalette(const RealizedPalette&) = delete;
  RealizedPalette& operator=(const RealizedPalette&) = delete;
  ~RealizedPalette() {
    if (previous_) SelectPalette(dc_, previous_, FALSE);
  }

 private:
  HDC dc_;
  HPALETTE previous_;
};

}  // namespace vexo::interchange
