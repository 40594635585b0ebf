// Loads any bytes into a destination of exactly the size that they ask for, or nearly. The last byte chooses how.
#include <algorithm>
#include <vector>

#include "jpeg/buffer_codec.h"
#include "jpeg/cmp_format.h"
#include "jpeg/decode/decompress.h"
#include "platform/row_layout.h"

namespace {

using namespace vexo;
using namespace vexo::jpeg;

// Bounds both the decoding time and the buffers allocated from the header's dimensions.
constexpr uint64_t kMostPixels = 1 << 16;

// The widths add up to 8 bits, which std::bit_cast from one byte requires. Where fields fill from
// the low bit, 0x8D gives layout 5, level 1, height 0 and described 1.
struct Choices {
  uint8_t layout : 3;
  uint8_t level : 2;
  uint8_t height : 2;
  uint8_t described : 1;
};

// What the export does not reach: other layouts, cropping, early output, and going on after damage.
void readThroughState(JpegCodecState& state) {
  // Rows are separate allocations without padding, so a write past the end of one leaves its
  // buffer instead of landing in the next row.
  std::vector<std::vector<uint8_t>> pixels(
      state.height, std::vector<uint8_t>(packedBytes(state.width, jpgBitsPerPixel(state.pixelLayout))));
  std::vector<uint8_t*> rows;
  rows.reserve(pixels.size());
  for (auto& row : pixels) rows.push_back(row.data());
  Area written;
  // Damage that allows resynchronising keeps the loop going; another error ends it, as does a
  // success that wrote no area.
  for (int32_t code = 0; code == ERR_RESYNC_NEEDED || (code == 0 && written != kNoArea);) {
    code = jpgReadRows(state, rows, written);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One byte for the choices and one for the stream, so that stream[0] exists below.
  if (size < 2) return 0;
  // The decrement also takes the choice byte off the stream.
  const auto choices = std::bit_cast<Choices>(data[--size]);
  const std::vector<uint8_t> stream(data, data + size);
  CmpFrameDescriptor descriptor{};
  jpgBuildCmpFrameDescriptor(descriptor, 19, 11, 24, -1 - choices.layout, FMT_CMP, 0);

  JpegCodecState state;
  state.input.source = jpgMemorySource(stream);
  state.jfif = !choices.described && stream[0] != 'V';
  state.flags = choices.described ? JPGF_FRAME_MODE : choices.layout == 7 ? JPGF_CIELAB : 0;
  state.frameDescriptor = &descriptor;
  state.pixelLayout = static_cast<PixelLayout>(std::array{0, 1, 2, 3, 4, 10, 11, 0}[choices.layout]);
  // The level is capped at what the processor supports.
  state.simdLevel = std::min(static_cast<platform::SimdLevel>(choices.level), platform::bestSimdLevel());
  state.crop = {choices.height * 3u, choices.height, kUnlimited, kUnlimited};
  // The bit-field promotes to int, so this runs from -2 to 1 without wrapping.
  state.scanCount = choices.level - 2;
  if (jpgReadHeader(state) != 0 || uint64_t{state.width} * state.height > kMostPixels) return 0;
  if (choices.layout != 0) readThroughState(state);

  const auto width = static_cast<int32_t>(state.width), coded = static_cast<int32_t>(state.height);
  // For 10 coded rows the choices are 10, -9, 19 and -20. One coded row with the second choice
  // gives 0, and so an empty destination.
  const int32_t height = std::array{coded, 1 - coded, 2 * coded - 1, -2 * coded}[choices.height];
  const auto bits = static_cast<int32_t>(jpgBitsPerPixel(state.pixelLayout));
  // Negative heights need as many rows as positive ones, hence the absolute value.
  std::vector<uint8_t> dest(paddedRowBytes(width, bits) * std::abs(height));
  const uint32_t flags = choices.level * FLT_ROWS_FROM_SECOND | (choices.height & 1 ? FLT_LOAD_WHOLE_SCANS : 0) |
                         (choices.layout & 1 ? FLT_LOAD_RGB_UNLESS_TOLD : 0);
  fltLoadBufferCMP(stream.data(), static_cast<uint32_t>(size), dest.data(), choices.described ? -FMT_CMP : 0, width,
                   height, bits, &descriptor, flags);
  return 0;
}
