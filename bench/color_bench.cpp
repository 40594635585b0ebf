// The common row conversions, over the rows of one frame, beside a plain copy of the larger rows.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "color/rows/convert_row.h"
#include "kernel/palette/palette.h"
#include "report.h"
#include "support/pictures.h"

namespace vexo::bench {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRuns = 25;

struct Case {
  const char* work;
  int32_t sourceBits, destinationBits;
  uint32_t sourceOrder, destinationOrder;
  const RGBQUAD* palette = nullptr;
};

void measure(const Case& c, const test::Bytes& noise) {
  // One stride serves both formats, so a row can be converted in place even where it grows: 1920
  // pixels take 5760 bytes at 24 bits but 7680 at 32.
  const size_t stride = clrGetMaxStride(kWidth, c.sourceBits, kWidth, c.destinationBits);
  test::Bytes frame(stride * kHeight);
  const auto copy = [&] {
    for (size_t at = 0; at < frame.size(); at += stride) std::memcpy(&frame[at], &noise[at], stride);
  };
  // No path's speed depends on the pixels, so each run converts what the last one left.
  const auto convert = [&] {
    for (size_t at = 0; at < frame.size(); at += stride) {
      // The source palette goes along for 8-bit rows alone, while the destination's is passed as
      // the case has it, null where none is named. Going from 24 to 8 bits, the grays therefore
      // describe the result and not the input.
      clrConvertRow(&frame[at], kWidth, c.sourceBits, c.destinationBits, c.sourceOrder, c.destinationOrder,
                    c.sourceBits == 8 ? c.palette : nullptr, c.palette);
    }
  };
  // The copy has to be timed first, because it also fills the frame with the noise that the
  // conversions start from.
  const double copySeconds = bestSeconds(copy, kRuns);
  const double seconds = bestSeconds(convert, kRuns);
  print({c.work, seconds, "memcpy", copySeconds, format("%.1f times the copy", seconds / copySeconds)});
}

void run() {
  // One channel at four times the width gives each row at least 4 * 1920 = 7680 bytes, enough for
  // 32-bit pixels, so the copies stay inside the noise.
  const test::Bytes noise = toDibRows(test::noisePicture(4 * kWidth, kHeight, 1), test::RowOrder::topDown);
  // Two of the cases hold a bare pointer into this array, so it must live until the last of them
  // is measured.
  std::array<RGBQUAD, 256> grays{};
  imgGetFixedPaletteColors(grays.data(), 0);
  const Case cases[] = {
      {"24-bit BGR to RGB", 24, 24, PIXORDER_BGR, PIXORDER_RGB},
      {"24 to 32 bits", 24, 32, PIXORDER_BGR, PIXORDER_BGR},
      {"32 to 24 bits", 32, 24, PIXORDER_BGR, PIXORDER_RGB},
      {"8-bit palette to 24 bits", 8, 24, PIXORDER_RGB, PIXORDER_BGR, imgGetFixedPalette(8)},
      {"24 bits to gray bytes", 24, 0, PIXORDER_BGR, PIXORDER_GRAY},
      {"24 bits to the 8-bit gray palette", 24, 8, PIXORDER_BGR, PIXORDER_GRAY, grays.data()},
      {"16-bit gray to gray bytes", 16, 0, PIXORDER_GRAY, PIXORDER_GRAY},
      {"16-bit gray to 8-bit gray palette", 16, 8, PIXORDER_GRAY, PIXORDER_GRAY, grays.data()},
  };
  printHeading(format("Row conversion, %d rows of %d pixels", kHeight, kWidth));
  for (const Case& c : cases) measure(c, noise);
}

}  // namespace
}  // namespace vexo::bench

int main() { vexo::bench::run(); }
