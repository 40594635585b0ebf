// The painters among which a paint chooses. They may throw std::bad_alloc, and bands drawn before a failure stay.
#pragma once

#include <cstdint>

#include "display/painters/job.h"

namespace vexo {

// Any bitmap, at its own size and at another.
int32_t dspPaintUnscaled(const PaintJob& job);
int32_t dspPaintScaled(const PaintJob& job);

// The part of dspPaintScaled that filters, through the streaming resize.
int32_t paintResampled(const PaintJob& job);

// Whether a device can read the rows where they lie, and show them as a band would.
bool isReadableAsDib(const BitmapDesc& bitmap);

// For such a bitmap: the caller's rows at their own size, and flat storage of which the device scales a rectangle.
int32_t dspPaintRowBufferDirect(const PaintJob& job);
int32_t paintStretchedByDevice(const PaintJob& job);

// A black-and-white bitmap from its storage, as 8-bit gray: at its own size, smaller both ways, and at any other.
int32_t dspPaintMonoUnscaled(const PaintJob& job);
int32_t dspPaintMonoReduced(const PaintJob& job);
int32_t dspPaintMonoResampled(const PaintJob& job);

// The same as black and white, where a few black pixels outweigh the white ones around them.
int32_t dspPaintMonoScaled(const PaintJob& job);

}  // namespace vexo
