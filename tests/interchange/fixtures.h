// Packed DIBs made by hand, and the colours that a bitmap shows.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/global_memory.h"
#include "support/pictures.h"
#include "support/scene.h"

namespace vexo::test {

inline constexpr uint32_t kDescSize = sizeof(BitmapDesc);

struct DibFields {
  int32_t width;
  int32_t height;
  uint16_t bits;
  uint32_t compression = BI_RGB;
  uint32_t imageSize = 0;
  uint32_t colorsUsed = 0;
  uint32_t headerSize = 40;
};

// The first 40 bytes of a header, at 96 dots per inch, followed by the parts.
Bytes dibBytes(const DibFields& fields, std::initializer_list<Bytes> parts);

Bytes wordBytes(std::initializer_list<uint32_t> words);
Bytes noiseBytes(size_t count);

platform::MovableBlock blockOf(const Bytes& bytes);
Bytes bytesOf(HGLOBAL block);

// As 0x00BBGGRR.
Grid shownColors(const BitmapDesc& bitmap);

// The pixels of a 24-bit bitmap that is top-left or bottom-left.
Picture pictureOf(const BitmapDesc& bitmap);

}  // namespace vexo::test
