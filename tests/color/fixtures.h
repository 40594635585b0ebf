// What the tests of whole bitmaps share: bitmaps with chosen colours and attributes, and their colours as shown.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/bitmap/list.h"
#include "support/bitmaps.h"

namespace vexo::test {

// As 0xRRGGBB, which is also how a 24-bit BGR pixel reads.
using Colors = std::vector<uint64_t>;

// One row.
TestBitmap bitmapOf(int bits, const std::vector<uint64_t>& values);
TestBitmap photoBitmap(int width, int height, uint32_t seed = 1);

// A noisy bitmap whose 12 or 16 bits are gray.
TestBitmap grayBitmap(int width, int height, int bits);

void setLut(BitmapDesc& bitmap, const Colors& colors);
void setPalette(BitmapDesc& bitmap, const Colors& colors);
void addOverlay(BitmapDesc& bitmap);

// `count` colours, all different.
Colors distinctColors(uint32_t count, uint32_t first = 0);

Colors colorsOf(const RGBQUAD* table, size_t count);

// By the row model, so a palette or LUT must cover every value.
Colors shownColors(const BitmapDesc& bitmap);

// For each channel.
double meanError(const Colors& a, const Colors& b);

class TestList {
 public:
  TestList();
  TestList(const TestList&) = delete;
  TestList& operator=(const TestList&) = delete;
  ~TestList();

  BitmapList get() const { return list_; }
  void add(TestBitmap bitmap);
  BitmapDesc operator[](uint32_t index) const;

 private:
  BitmapList list_ = nullptr;
};

}  // namespace vexo::test
