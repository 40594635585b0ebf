// The destination as the painters see it: lines that run along the stored rows, whatever the view perspective.
//
// Columns count as the stored ones do. Lines count with the stored rows or against them, whichever lets a turn alone
// make a bottom-up DIB of them; for an upright picture that is from the bottom of the destination upward.
#pragma once

#include <cstdint>

#include "display/painters/job.h"

namespace vexo {

// Destination pixel d of an axis starts d * source / target pixels into the source rectangle.
struct ScaleAxis {
  int32_t source;
  int32_t target;
  int32_t first;  // the destination pixels to paint
  int32_t end;

  int32_t count() const { return end - first; }
  int32_t offsetAt(int32_t d) const { return static_cast<int32_t>(int64_t{d} * source / target); }

  // How far into that source pixel, out of `target`.
  int32_t phaseAt(int32_t d) const { return static_cast<int32_t>(int64_t{d} * source % target); }
};

// Which destination pixels a source clip lets through.
enum class ClipRule {
  starting,  // those that start inside it, so that clips which tile the source tile the destination
  touching,
};

class LineFrame {
 public:
  enum class Turn : uint32_t { none = 0, quarter = 90, half = 180, threeQuarters = 270 };

  explicit LineFrame(const PaintJob& job, ClipRule rule = ClipRule::starting);

  const ScaleAxis& columns() const { return columns_; }
  const ScaleAxis& lines() const { return lines_; }
  Turn turn() const { return turn_; }
  bool linesAreColumns() const { return turn_ == Turn::quarter || turn_ == Turn::threeQuarters; }

  bool isEmpty() const { return columns_.count() <= 0 || lines_.count() <= 0; }
  bool isOneToOne() const { return columns_.source == columns_.target && lines_.source == lines_.target; }
  bool shrinksBothWays() const { return columns_.target < columns_.source && lines_.target < lines_.source; }

  // The stored column and row at so many pixels into the source rectangle.
  int32_t storedColumn(int32_t offset) const { return src_.left + offset; }
  int32_t storedRow(int32_t offset) const { return flip_ ? src_.bottom - 1 - offset : src_.top + offset; }

  // A line's number when lines are counted as the stored rows are, and from the destination's top or left edge.
  int32_t inStoredOrder(int32_t line) const { return flip_ ? reversed(line) : line; }
  int32_t inDeviceOrder(int32_t line) const {
    return turn_ == Turn::none || turn_ == Turn::quarter ? reversed(line) : line;
  }

  // Where the painted part of some lines lies on the device.
  RECT placeOf(int32_t firstLine, int32_t endLine) const;

 private:
  int32_t reversed(int32_t line) const { return lines_.target - 1 - line; }
  RECT flipped(const RECT& rect, int32_t height) const;

  RECT src_;
  RECT dst_;
  uint32_t perspective_;
  bool flip_;
  Turn turn_;
  ScaleAxis columns_;
  ScaleAxis lines_;
};

}  // namespace vexo
