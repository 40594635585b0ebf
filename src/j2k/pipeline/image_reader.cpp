/*
 * Checks a frame's format and hands out its rows as lines of samples. j2kCreateImageReader fills
 * in the dimensions that the reading functions use for their bounds, so it must run first; the row
 * pointers come from the caller. Reading and colour transforms pick their kernels by SIMD level
 * and by whether the line is reversible.
 */
#include "j2k/pipeline/image_reader.h"

#include "j2k/analysis/line_kernels.h"
#include "platform/result.h"

namespace vexo::j2k {

int32_t j2kCreateImageReader(J2kImageReader& reader, const J2kOptions& options, J2kParamCluster& siz) {
  const int depth = options.bitsPerPixel;
  if (depth != 8 && depth != 12 && depth != 16 && depth != 24) return ERR_J2K_BITS;
  // The sign is tested before the cast, which would turn a negative stride into a huge one that
  // passes.
  if (options.width < 1 || options.height < 1 || options.bytesPerLine < 0 ||
      static_cast<uint64_t>(options.bytesPerLine) < packedBytes(options.width, depth)) {
    return ERR_J2K_OPTIONS;
  }
  reader.width = options.width;
  reader.height = options.height;
  reader.components = depth == 24 ? 3 : 1;
  reader.bits = depth / reader.components;
  reader.stride = options.bytesPerLine;

  j2kParamSetInt(siz, "Csiz", 0, 0, reader.components);
  for (int c = 0; c < reader.components; ++c) {
    j2kParamSetPair(siz, "Canvas", c, {reader.height, reader.width});
    j2kParamSetFlag(siz, "Ssiz_signe", c, 0, false);
    j2kParamSetInt(siz, "Ssiz_value", c, 0, reader.bits);
  }
  return SUCCESS;
}

bool j2kReadComponentLine(const J2kImageReader& reader, int component, Pair first, const J2kLine& line) {
  if (component >= reader.components || first.v < 0 || first.v >= reader.height || first.h < 0 ||
      first.h + line.count > reader.width) {
    return false;
  }
  // Row 0 is the top of the image, but `source` holds the bottom row first and is indexed by the
  // full height: with 4 rows and no top rows, row 0 starts at 3 * stride and row 3 at 0.
  const uint8_t* row = first.v < reader.topRowCount ? reader.topRows + first.v * reader.stride
                                                    : reader.source + (reader.height - 1 - first.v) * reader.stride;
  const LineKernels& kernels = lineKernels(reader.simd, line.reversible);
  if (reader.components == 3) {
    kernels.loadEveryThirdByte(row + 3 * first.h + (2 - component), line.samples(), line.count);  // blue comes first
  } else if (reader.bits == 12) {
    // The column is passed on instead of being added to the pointer, because a 12-bit sample can
    // start in mid-byte: column 3 begins at bit 36.
    kernels.loadPacked(row, static_cast<int>(first.h), line.samples(), line.count);
  } else if (reader.bits == 16) {
    kernels.loadWords(row + 2 * first.h, line.samples(), line.count);
  } else {
    kernels.loadBytes(row + first.h, line.samples(), line.count);
  }
  return true;
}

bool j2kReadColourLines(const J2kImageReader& reader, Pair first, const J2kLine& red, const J2kLine& green,
                        const J2kLine& blue) {
  if (reader.components != 3 || first.v < 0 || first.v >= reader.height || first.h < 0 ||
      first.h + red.count > reader.width || green.count != red.count || blue.count != red.count) {
    return false;
  }
  const uint8_t* row = first.v < reader.topRowCount ? reader.topRows + first.v * reader.stride
                                                    : reader.source + (reader.height - 1 - first.v) * reader.stride;
  // The red line selects the kernel for all three, so the other two must be of the same kind,
  // reversible or not.
  lineKernels(reader.simd, red.reversible)
      .loadForwardColour(row + 3 * first.h, red.samples(), green.samples(), blue.samples(), red.count);
  return true;
}

void j2kForwardColourTransform(const J2kLine& red, const J2kLine& green, const J2kLine& blue,
                               platform::SimdLevel simd) {
  // Works in place, with the kind and the count taken from the first line, so the other two must
  // match it.
  lineKernels(simd, red.reversible).forwardColour(red.samples(), green.samples(), blue.samples(), red.count);
}

void j2kInverseColourTransform(const J2kLine& luminance, const J2kLine& toBlue, const J2kLine& toRed,
                               platform::SimdLevel simd) {
  lineKernels(simd, luminance.reversible)
      .inverseColour(luminance.samples(), toBlue.samples(), toRed.samples(), luminance.count);
}

}  // namespace vexo::j2k
