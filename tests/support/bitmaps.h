// Bitmaps of any depth and storage for tests, their pixels, and a listener for progress.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "support/scratch_dir.h"

namespace vexo::test {

inline constexpr int32_t kAllDepths[] = {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64};
inline constexpr uint32_t kAllPerspectives[] = {PERSP_TOP_LEFT, PERSP_TOP_RIGHT, PERSP_BOTTOM_RIGHT, PERSP_BOTTOM_LEFT,
                                                PERSP_LEFT_TOP, PERSP_RIGHT_TOP, PERSP_RIGHT_BOTTOM, PERSP_LEFT_BOTTOM};

// Whether a perspective shows the stored rows as columns.
constexpr bool isSideways(uint32_t perspective) { return perspective >= PERSP_LEFT_TOP; }

// Tiles hold three rows each. Runs need a depth of 1; bands need 1 or 24, and a program that uses test_band_codec.
enum class Store { mapped, global, user, disk, residentTiles, fileTiles, runs, bands };

// Those that take any depth.
inline constexpr Store kPlainStores[] = {Store::mapped, Store::global,        Store::user,
                                         Store::disk,   Store::residentTiles, Store::fileTiles};

// A bitmap, together with the buffer of one in the caller's memory.
struct TestBitmap : OwnedBitmap {
  Bytes userMemory;
};

// These are top-left, have the built-in palette, and are BGR above 8 bits (gray at 12). They throw when they fail.
TestBitmap blankBitmap(int width, int height, int bits, Store store = Store::mapped);
TestBitmap noiseBitmap(int width, int height, int bits, Store store = Store::mapped, uint32_t seed = 1);

// All rows in stored order, padded. The bits after a row's last pixel are read as zero, so equal pixels compare equal.
Bytes pixelsOf(const BitmapDesc& bitmap);
void setPixels(BitmapDesc& bitmap, std::span<const uint8_t> rows);

// The bits of every pixel as a number, row after row in stored order, and the way back.
std::vector<uint64_t> valuesOf(const BitmapDesc& bitmap);
void setValues(BitmapDesc& bitmap, const std::vector<uint64_t>& values);

// While it lives it is one of the thread's status callbacks. It answers kStopped from the report of `stopAt` percent
// on.
class StatusLog {
 public:
  static constexpr int32_t kStopped = -100;
  static constexpr uint32_t kNever = UINT32_MAX;
  enum class Of { status, copies };

  explicit StatusLog(uint32_t stopAt = kNever, Of of = Of::status);
  StatusLog(const StatusLog&) = delete;
  StatusLog& operator=(const StatusLog&) = delete;
  ~StatusLog();

  const std::vector<uint32_t>& percents() const { return percents_; }

 private:
  static int32_t WINAPI hear(uint32_t percent, UserData self);

  decltype(&imgSetStatusCallback) install_;
  uint32_t stopAt_;
  std::vector<uint32_t> percents_;
};

}  // namespace vexo::test
