// The geometric operations on one 24-bit frame, beside a plain copy of it, and on a quarter of it to show how they
// grow.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "geometry/transform/mirror.h"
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
  };
  printHeading(format("Geometry, %d x %d pixels of 24 bits", kWidth, kHeight));
  for (const Case& c : cases) measure(c);
}

}  // namespace
}  // namespace vexo::bench

int main() { vexo::bench::run(); }
