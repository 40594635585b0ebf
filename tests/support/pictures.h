// Generated pictures, the same in every build, and what it takes to compare them with an independent program's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/scratch_dir.h"

namespace vexo::test {

// Rows from the top, channels interleaved: one for gray, or red, green and blue.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 1;
  int bits = 8;
  std::vector<uint16_t> samples;

  uint16_t& at(int x, int y, int channel = 0) { return samples[(size_t{1} * y * width + x) * channels + channel]; }
  uint16_t at(int x, int y, int channel = 0) const { return const_cast<Picture&>(*this).at(x, y, channel); }
  int maxValue() const { return (1 << bits) - 1; }
  bool operator==(const Picture&) const = default;
};

Picture blankPicture(int width, int height, int channels, int bits = 8);
Picture noisePicture(int width, int height, int channels, int bits = 8, uint32_t seed = 1);

// Shading, edges, texture and sensor noise, with no symmetry. At 8 bits it compresses about 2:1 without loss.
Picture photoPicture(int width, int height, int channels, int bits = 8, uint32_t seed = 1);

// The same with the fine detail of foliage or gravel throughout, down to single pixels, as a sharp photograph has. At
// 8 bits it compresses about 1.8:1 without loss, and a JPEG 2000 coder asked for 10:1 has to cut its code to get there.
Picture detailedPhotoPicture(int width, int height, int channels, int bits = 8, uint32_t seed = 1);

// Puts `below` under the last row of `picture`, whose shape an empty picture takes. It throws when the widths, channels
// or depths differ.
void appendBelow(Picture& picture, const Picture& below);

enum class RowOrder { topDown, bottomUp };

// The pixels as a DIB holds them: blue first, 12-bit samples packed, rows padded to four bytes.
Bytes toDibRows(const Picture& picture, RowOrder order);
Picture fromDibRows(std::span<const uint8_t> rows, int width, int height, int channels, int bits, RowOrder order);

// The samples one after another, each in a byte or, above 8 bits, in two little-endian ones: native Pixel Data.
Bytes toSampleBytes(const Picture& picture);
// Takes as many samples as the shape has from the start of `bytes`. It throws when there are too few.
Picture fromSampleBytes(std::span<const uint8_t> bytes, Picture shape);

// Binary PGM and PPM files.
Bytes toPnm(const Picture& picture);
Picture fromPnm(std::span<const uint8_t> file);

// A PNG file of 8-bit samples, stored without compression, for a person to look at.
Bytes toPng(const Picture& picture);

// In decibels; infinite for equal pictures. Both throw when the shapes differ.
double psnr(const Picture& a, const Picture& b);
int maxDifference(const Picture& a, const Picture& b);

}  // namespace vexo::test
