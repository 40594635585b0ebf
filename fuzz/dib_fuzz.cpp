// Reads any bytes as a packed DIB in each of the three ways, and writes what comes of them back. Whichever ways accept
// the block must agree on its pixels.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "interchange/dib/layout.h"
#include "interchange/dib/reader.h"
#include "interchange/dib/writer.h"
#include "interchange/locked_block.h"
#include "kernel/bitmap/clone.h"

namespace {

using namespace vexo;

constexpr int64_t kMostPixels = 1 << 16;

// Only the codings that compress can make a large picture of a small block.
bool mayBeHuge(std::span<const uint8_t> block) {
  constexpr uint32_t kCompressing[] = {BI_RLE4, BI_RLE8, fourCC("dmb1"), fourCC("MJPG"), fourCC("JPEG")};
  const auto dib = interchange::readPackedDib(block);
  return dib && int64_t{dib->width} * dib->height > kMostPixels && std::ranges::count(kCompressing, dib->compression);
}

// Empty when the block is refused.
std::vector<uint8_t> readAndWrite(decltype(&imgConvertFromDIB) read, std::span<const uint8_t> bytes) {
  platform::MovableBlock block(platform::allocateMovable(bytes.size(), platform::Fill::zero));
  std::ranges::copy(bytes, interchange::LockedBlock(block.get()).data());
  OwnedBitmap bitmap;
  if (read(bitmap.get(), sizeof(BitmapDesc), block.get()) != SUCCESS) return {};
  if (read == imgConvertFromDIB) std::ignore = block.release();

  const platform::MovableBlock copy(imgConvertToDIBHeader(bitmap.get(), DIB_HEADER_INFO));
  const platform::MovableBlock consumed(imgConvertToDIB(bitmap.get(), bytes.size() % 3));
  if (!copy || !consumed) std::abort();
  const interchange::LockedBlock written(copy.get());
  return {written.bytes().begin(), written.bytes().end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  if (mayBeHuge(bytes)) return 0;
  const auto decoded = readAndWrite(dspDecodeDibHandle, bytes);
  for (const auto read : {imgConvertFromDIB, imgConvertFromDIBPointer}) {
    const auto converted = readAndWrite(read, bytes);
    if (!converted.empty() && converted != decoded) std::abort();
  }
  return 0;
}
