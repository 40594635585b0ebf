/*
 * Picks one source pixel for each target pixel by moving a position in exact integer fractions, so
 * no rounding error builds up along a row. The exported row functions check their arguments, build
 * a Walk and hand it to scaleRow, which picks a way to copy pixels of that depth, while walkRow
 * sets the order of the copies. The context functions add the height: they work out how many
 * target rows a source row fills, and scale it in place if there are any. Row calls only read the
 * context.
 */
#include "geometry/resize/nearest_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "geometry/arithmetic.h"
#include "geometry/pixel_size.h"
#include "geometry/resize/weights.h"
#include "kernel/descriptor/descriptor.h"
#include "platform/row_layout.h"

namespace vexo {

struct NearestScaleContext {
  int32_t sourceWidth;
  int32_t sourceHeight;
  int32_t targetWidth;
  int32_t targetHeight;
};

namespace {

// A source position, in pixels from the row pointer, that moves by step + remainder / denominator.
struct Walk {
  size_t x;
  // Has to stay below `denominator`, as does `remainder`: forward and backward carry or borrow at
  // most one pixel a step.
  uint32_t phase;
  uint32_t step;
  uint32_t remainder;
  uint32_t denominator;

  void forward() {
    phase += remainder;
    const bool carries = phase >= denominator;
    phase -= carries ? denominator : 0;
    x += step + carries;
  }

  // Undoes forward exactly, so a walk taken to the end of a row and back meets the same pixels.
  void backward() {
    const bool borrows = phase < remainder;
    phase += (borrows ? denominator : 0) - remainder;
    x -= step + borrows;
  }

  // Lands where that many calls of forward would. With step 0, remainder 2 and denominator 5, four
  // steps from x 0 and phase 2 make 10 parts, so x grows by 2 and phase becomes 0.
  void skip(uint64_t steps) {
    const uint64_t parts = phase + steps * remainder;
    x += static_cast<size_t>(steps * step + parts / denominator);
    phase = static_cast<uint32_t>(parts % denominator);
  }
};

bool isPacked(int32_t bits) { return bits % 8 != 0; }

// The pixel's index within its group of whole bytes, where the walk has to start: column 5 at 12
// bits gives 1. At other depths the row pointer is at the pixel itself.
size_t placeInGroup(int32_t bits, uint32_t x) {
  if (!isPacked(bits)) return 0;
  if (bits == 2) return x % 4;
  return bits == 4 || bits == 12 ? x % 2 : x % 8;
}

Walk walkFrom(int32_t bits, uint32_t startX, uint32_t step, uint32_t phase, uint32_t remainder, uint32_t denominator) {
  return {placeInGroup(bits, startX), phase, step, remainder, denominator};
}

// In one buffer a pixel must be read before it is overwritten. So pixels that move left are copied from the left, and
// those that move right, which in an enlargement are all the later ones, from the right.
template <class Copy>
void walkRow(Walk walk, size_t count, bool inPlace, Copy copy) {
  size_t done = 0;
  // When 2 pixels become 5 in one buffer, this copies target 0 only, since at target 1 the walk is
  // still at source 0. The walk then skips to step 5 and comes back, filling targets 4, 3, 2 and 1
  // from sources 1, 1, 0 and 0.
  for (; done < count && (!inPlace || walk.x >= done); ++done, walk.forward()) copy(done, walk.x);
  if (done == count) return;
  walk.skip(count - done);
  while (count > done) {
    // The walk stands one step past the last unwritten pixel, so it goes back before the copy.
    walk.backward();
    copy(--count, walk.x);
  }
}

void scaleRow(int32_t bits, const Walk& walk, const uint8_t* source, uint8_t* target, size_t count, bool inPlace) {
  geometry::byPixelSize(
      bits,
      [&]<size_t kBytes>(geometry::PixelSize<kBytes>) {
        walkRow(walk, count, inPlace, [=](size_t to, size_t from) {
          uint8_t pixel[kBytes];
          // Goes through a local pixel because source and target may be the same bytes, and memcpy
          // does not allow ranges that overlap.
          std::memcpy(pixel, source + from * kBytes, kBytes);
          std::memcpy(target + to * kBytes, pixel, kBytes);
        });
      },
      [&] {
        walkRow(walk, count, inPlace,
                [=](size_t to, size_t from) { setSample(target, to, bits, getSample(source, from, bits)); });
      });
}

bool isWorkable(int32_t bits, const uint8_t* source, const uint8_t* target, int32_t denominator) {
  return isValidDepth(bits) && source && target && denominator > 0;
}

}  // namespace

void WINAPI geoScaleRowNearest(int32_t bitsPerPixel, uint32_t clearBytes, int32_t startX, int32_t step, int32_t phase,
                               int32_t remainder, const uint8_t* source, uint8_t* destination, uint32_t count,
                               int32_t denominator, BOOL /*enlarging*/) {
  if (!isWorkable(bitsPerPixel, source, destination, denominator)) return;
  if (isPacked(bitsPerPixel)) std::fill_n(destination, bitsPerPixel == 4 ? packedBytes(count, 4) : clearBytes, 0);
  const Walk walk = walkFrom(bitsPerPixel, startX, step, phase, remainder, denominator);
  scaleRow(bitsPerPixel, walk, source, destination, count, false);
}

void WINAPI geoScaleRowNearestInPlace(int32_t bitsPerPixel, uint32_t clearBytes, int32_t startX, int32_t step,
                                      int32_t phase, int32_t remainder, const uint8_t* source, uint8_t* destination,
                                      uint32_t count, int32_t denominator, BOOL enlarging) {
  // A window from 0 to `count` ends where the row does, so the walk is not moved ahead.
  geoScaleRowNearestInPlaceWindow(bitsPerPixel, clearBytes, startX, step, phase, remainder, 0,
                                  static_cast<int32_t>(count), source, destination, count, denominator, enlarging);
}

void WINAPI geoScaleRowNearestInPlaceWindow(int32_t bitsPerPixel, uint32_t /*clearBytes*/, int32_t startX, int32_t step,
                                            int32_t phase, int32_t remainder, int32_t first, int32_t span,
                                            const uint8_t* source, uint8_t* destination, uint32_t count,
                                            int32_t denominator, BOOL enlarging) {
  if (!isWorkable(bitsPerPixel, source, destination, denominator)) return;
  Walk walk = walkFrom(bitsPerPixel, startX, step, phase, remainder, denominator);
  // Leaves the last `count` steps of the window to be written: with first 2, span 6 and count 4
  // the walk starts at step 4. A window that ends sooner moves nothing.
  if (enlarging) walk.skip(std::max<int64_t>(int64_t{first} + span - count, 0));
  scaleRow(bitsPerPixel, walk, source, destination, count, true);
}

int32_t WINAPI geoStartNearestScale(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                                    int32_t targetHeight, NearestScaleContext** out) {
  if (!out || sourceWidth <= 0 || sourceHeight <= 0 ||
      !geoDeriveSize(&targetWidth, &targetHeight, sourceWidth, sourceHeight)) {
    return ERR_INVALID_PARAMETER;
  }
  *out = new (std::nothrow) NearestScaleContext{sourceWidth, sourceHeight, targetWidth, targetHeight};
  // The caller owns the context and gives it back through geoStopNearestScale.
  return *out ? SUCCESS : ERR_NO_MEMORY;
}

int32_t WINAPI geoStopNearestScale(NearestScaleContext* context) {
  if (!context) return ERR_INVALID_PARAMETER;
  delete context;
  return SUCCESS;
}

int32_t WINAPI geoNearestScaleSourceRow(uint8_t* row, int32_t sourceRow, int32_t bitsPerPixel, int32_t* targetWidth,
                                        int32_t* targetRows, NearestScaleContext* context) {
  // A null context is not read here; the window function refuses it.
  const int32_t span = context ? context->targetWidth : 0;
  return geoNearestScaleSourceRowWindow(row, sourceRow, bitsPerPixel, 0, span, targetWidth, targetRows, context);
}

int32_t WINAPI geoNearestScaleSourceRowWindow(uint8_t* row, int32_t sourceRow, int32_t bitsPerPixel, int32_t first,
                                              int32_t span, int32_t* targetWidth, int32_t* targetRows,
                                              NearestScaleContext* context) {
  if (!row || !targetWidth || !targetRows || !context || sourceRow < 0 || sourceRow >= context->sourceHeight) {
    return ERR_INVALID_PARAMETER;
  }
  // A source row fills the target rows from its own start up to the next one's, so neighbouring
  // rows leave no gap and share none.
  const resize::Intervals rows{context->sourceHeight, context->targetHeight};
  const int32_t from = context->sourceWidth;
  const int32_t to = context->targetWidth;
  *targetWidth = to;
  *targetRows = rows.startOf(sourceRow + 1) - rows.startOf(sourceRow);
  // Rows of equal width are already right. From 8 pixels to 3 the step is 2 and the remainder 2 of
  // 3, which reads columns 0, 2 and 5.
  if (*targetRows > 0 && from != to) {
    geoScaleRowNearestInPlaceWindow(bitsPerPixel, 0, 0, from / to, 0, from % to, first, span, row, row, to, to,
                                    to > from);
  }
  return *targetRows;
}

}  // namespace vexo
