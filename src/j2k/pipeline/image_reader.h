// Takes lines of one component from the caller's bitmap, where it lies, and transforms their colours.
#pragma once

#include <cstddef>
#include <cstdint>

#include "j2k/analysis/line.h"
#include "j2k/compress.h"
#include "j2k/geometry.h"
#include "j2k/params/database.h"

namespace vexo::j2k {

struct J2kImageReader {
  const uint8_t* source = nullptr;   // bottom-up
  const uint8_t* topRows = nullptr;  // top-down, in place of the first topRowCount rows of the picture
  int topRowCount = 0;
  int width = 0;
  int height = 0;
  int components = 0;
  int bits = 0;  // of a sample
  ptrdiff_t stride = 0;
  platform::SimdLevel simd = platform::bestSimdLevel();
};

// Takes the layout from the options and enters the components in "SIZ". The caller supplies the rows. ERR_J2K_BITS, or
// ERR_J2K_OPTIONS for a side below 1 or a stride shorter than a row.
int32_t j2kCreateImageReader(J2kImageReader& reader, const J2kOptions& options, J2kParamCluster& siz);

// Fills the line from this row and column on, counted from the picture's top left. False outside the picture.
bool j2kReadComponentLine(const J2kImageReader& reader, int component, Pair first, const J2kLine& line);

// The three lines of a colour picture from this row and column on, transformed as below, in one pass over the pixels.
// False outside the picture, or for lines of different lengths.
bool j2kReadColourLines(const J2kImageReader& reader, Pair first, const J2kLine& red, const J2kLine& green,
                        const J2kLine& blue);

// In place: the reversible transform on integers, the irreversible one on floats.
void j2kForwardColourTransform(const J2kLine& red, const J2kLine& green, const J2kLine& blue, platform::SimdLevel simd);
void j2kInverseColourTransform(const J2kLine& luminance, const J2kLine& toBlue, const J2kLine& toRed,
                               platform::SimdLevel simd);

}  // namespace vexo::j2k
