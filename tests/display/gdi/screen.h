// A memory DC with a 32-bit DIB section, whose pixels a test can read.
#pragma once

#include <windows.h>

#include <algorithm>

#include "display/fixtures.h"
#include "display/gdi/paint.h"
#include "platform/guard.h"

namespace vexo::test {

class Screen {
 public:
  Screen(int width, int height) : blank_(width, height), dc_(CreateCompatibleDC(nullptr)) {
    // The negative height makes the section top-down, so its first pixel is the top left one and
    // the flat copies to and from a Canvas keep the rows in order.
    const BITMAPINFO info{{sizeof(BITMAPINFOHEADER), width, -height, 1, 32}};
    void* bits = nullptr;
    section_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    pixels_ = static_cast<uint32_t*>(bits);
    std::ranges::copy(blank_.pixels, pixels_);
    SelectObject(dc(), section_.get());
  }

  HDC dc() const { return dc_.get(); }

  Canvas canvas() const {
    // GDI may still hold batched drawing calls, so they must be flushed before the section's
    // memory is read directly. The mask then drops the unused top byte.
    GdiFlush();
    Canvas copy = blank_;
    std::transform(pixels_, pixels_ + copy.pixels.size(), copy.pixels.begin(), [](uint32_t p) { return p & 0xFFFFFF; });
    return copy;
  }

  int32_t paint(BitmapDesc& bitmap, const PaintRects& rects, decltype(&dspPaintBitmap) entry = dspPaintBitmap,
                uint32_t rop = SRCCOPY) const {
    return entry(dc(), &bitmap, &rects.src, &rects.srcClip, &rects.dst, &rects.dstClip, rop);
  }

  // What a paint must leave as it was.
  std::vector<intptr_t> state() const {
    RECT clip{};
    POINT origin{};
    GetClipBox(dc(), &clip);
    GetViewportOrgEx(dc(), &origin);
    // SaveDC returns the depth it saved at, and the restore pops that level again. A fresh DC
    // gives 1, and a paint that left one save behind would give 2.
    const int depth = SaveDC(dc());
    RestoreDC(dc(), -1);
    return {clip.left,
            clip.top,
            clip.right,
            clip.bottom,
            origin.x,
            origin.y,
            depth,
            GetStretchBltMode(dc()),
            reinterpret_cast<intptr_t>(GetCurrentObject(dc(), OBJ_PAL)),
            reinterpret_cast<intptr_t>(GetCurrentObject(dc(), OBJ_BRUSH))};
  }

 private:
  Canvas blank_;
  Owned<HBITMAP, DeleteObject> section_;
  // Declared after section_ so that it is destroyed first: a bitmap cannot be deleted while a DC
  // has it selected.
  Owned<HDC, DeleteDC> dc_;
  uint32_t* pixels_;
};

}  // namespace vexo::test
