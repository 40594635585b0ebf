// The geometric operations on one 24-bit frame, beside a plain copy of it, and on a quarter of it to show how they
// grow.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "geometry/transform/mirror.h"
#include "geometry/transform/resize.h"
#include "geometry/transform/rotate.h"
#include "geometry/transform/turn.h"
#include "report.h"
#include "support/bitmaps.h"

namespace vexo::bench {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRuns = 15;

// No case changes the number of pixels, so each run works on what the last one left.
struct Case {
  const char* work;
  std::function<int32_t(BitmapDesc*)> apply;
};

auto rotation(uint32_t flags) {
  return [flags](BitmapDesc* bitmap) { return geoRotateBitmap(bitmap, 1000, flags, 0); };
}

// Into a new bitmap, which is what an in-place resize makes too.
auto resize(uint32_t flags, int numerator, int denominator) {
  return [=](BitmapDesc* bitmap) {
    OwnedBitmap resized;
    const int32_t code =
        geoCloneBitmapDesc(resized.get(), bitmap, sizeof *bitmap, bitmap->width * numerator / denominator,
                           bitmap->height * numerator / denominator, bitmap->bitsPerPixel, CLONE_ALL);
    return code == SUCCESS ? geoResizeIntoBitmap(bitmap, resized.get(), flags) : code;
  };
}

// What every operation that makes a new bitmap pays before it moves a pixel in its own way.
int32_t duplicate(BitmapDesc* bitmap) {
  OwnedBitmap copy;
  return geoDuplicateBitmap(copy.get(), bitmap, sizeof *bitmap);
}

double secondsOf(const Case& c, int width, int height) {
  test::TestBitmap frame = test::noiseBitmap(width, height, 24);
  return bestSeconds(
      [&] {
        if (c.apply(frame.get()) != SUCCESS) std::abort();
      },
      kRuns);
}

void measure(const Case& c) {
  const test::Bytes from(size_t{3} * kWidth * kHeight, 1);
  test::Bytes to(from.size());
  const double copySeconds = bestSeconds([&] { std::memcpy(to.data(), from.data(), from.size()); }, kRuns);
  const double seconds = secondsOf(c, kWidth, kHeight);
  const double quarterSeconds = secondsOf(c, kWidth / 2, kHeight / 2);
  print({c.work, seconds, "memcpy", copySeconds,
         format("%.1f times the copy, %.1f times a quarter of the pixels", seconds / copySeconds,
                seconds / quarterSeconds)});
}

void run() {
  const Case cases[] = {
      {"duplicate into new storage", duplicate},
      {"flip", geoFlipBitmap},
      {"mirror", geoMirrorBitmap},
      {"quarter turn", [](BitmapDesc* bitmap) { return geoTurnBitmap90(bitmap, TRUE, 0, 100); }},
      {"rotation by 10 degrees, nearest", rotation(0)},
      {"rotation by 10 degrees, linear", rotation(ROTATE_LINEAR)},
      {"rotation by 10 degrees, cubic", rotation(ROTATE_CUBIC)},
      {"resize to 2/3, nearest", resize(0, 2, 3)},
      {"resize to 2/3, average", resize(SIZE_AVERAGE, 2, 3)},
      {"resize to 4/3, linear", resize(SIZE_AVERAGE, 4, 3)},
      {"resize to 4/3, cubic", resize(SIZE_CUBIC, 4, 3)},
  };
  printHeading(format("Geometry, %d x %d pixels of 24 bits", kWidth, kHeight));
  for (const Case& c : cases) measure(c);
}

}  // namespace
}  // namespace vexo::bench

int main() { vexo::bench::run(); }
