// Pictures on their way into a data set and out again.
#pragma once

#include <gtest/gtest.h>

#include "fixtures.h"
#include "support/bitmaps.h"
#include "support/pictures.h"

namespace vexo::test {

// Top-left, and gray or BGR.
TestBitmap bitmapOf(const Picture& picture);
Picture pictureOf(const BitmapDesc& bitmap);

// A list that frees itself.
using OwnedList = Owned<BitmapList, imgDestroyBitmapList>;
OwnedList listOf(const std::vector<Picture>& pictures);

// An empty secondary capture, and a directory for the independent programs to work in.
class ImageTest : public testing::Test {
 protected:
  ImageTest() { startOver(); }
  void startOver();

  // As MONOCHROME2 or RGB, after the last frame.
  uint16_t insert(const Picture& picture, uint32_t kind, uint32_t flags = 0);
  uint16_t insert(BitmapDesc& bitmap, uint32_t kind, uint32_t photometric, uint32_t flags = 0);

  // These throw when they fail.
  OwnedBitmap decoded(uint32_t frame = 0, uint32_t flags = 0);
  Picture picture(uint32_t frame = 0) { return pictureOf(*decoded(frame)); }
  void save(const char* name);
  void load(const char* name);

  // What a command makes of our file "in" as the native file "out", taken for frames of the shape given.
  std::vector<Picture> decodedBy(const std::string& command, const Picture& shape, size_t frames = 1);

  DicomElement* pixelData() { return dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA); }
  bool has(uint32_t tag) { return dataSet.FindChildElement(nullptr, tag) != nullptr; }
  std::string shown(uint32_t tag) { return shownText(dataSet, dataSet.FindChildElement(nullptr, tag)); }

  const ScratchDir dir;
  CDicomDataSet dataSet;
};

}  // namespace vexo::test
