// What a painter is given: a device, a bitmap, its rows, and the rectangles.
#pragma once

#include <cstdint>
#include <optional>

#include "display/paint_method.h"
#include "display/settings.h"

namespace vexo {

// Some columns of all the rows of a DIB, and where they go.
struct DibPiece {
  const DibInfo& info;
  bool paletteIndices;  // the colour table holds indices into the device's palette
  const uint8_t* bits;
  int32_t left;
  int32_t width;
  RECT target;
};

// All that the painters know of a device. Drawing gives false when the device fails.
class PaintDevice {
 public:
  virtual ~PaintDevice() = default;

  // 1, 4, 8 or 24 bits
  virtual int32_t deviceClass() const = 0;
  virtual bool isPrinter() const = 0;

  // The target has the piece's own size.
  virtual bool draw(const DibPiece& piece) = 0;

  // The device scales the piece, and draws only inside the clip.
  virtual bool drawStretched(const DibPiece& piece, const RECT& clip) = 0;
};

// The source and its clip are in stored coordinates. No rectangle is empty, each clip lies inside its rectangle, and
// the source clip inside the bitmap too.
struct PaintRects {
  RECT src;
  RECT srcClip;
  RECT dst;
  RECT dstClip;
};

// Stored rows that a caller holds, laid out as the bitmap's own.
struct RowBufferSource {
  const uint8_t* rows;
  int32_t firstRow;
  int32_t rowCount;
};

// The bitmap's depth and perspective are valid, and its storage is locked.
struct PaintJob {
  PaintDevice& device;
  const BitmapDesc& bitmap;
  std::optional<RowBufferSource> buffer;  // in place of the bitmap's storage
  PaintRects rects;
  PaintMethod method;
  uint32_t mode;  // DisplayMode flags
};

}  // namespace vexo
