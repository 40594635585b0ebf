#include "display/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "display/fixtures.h"
#include "display/paint_method.h"
#include "kernel/base/thread_slots.h"
#include "kernel/descriptor/region.h"
#include "kernel/palette/color_value.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

TEST(DisplaySettings, EachThreadHasItsOwnFlags) {
  const ScopedDisplayMode mode(kAllModes, DISP_MONO_A | DISP_DITHER);
  EXPECT_EQ(dspSetDisplayMode(DISP_DITHER | DISP_MONO_B, ~DISP_DITHER), DISP_MONO_A | DISP_DITHER);
  EXPECT_EQ(dspGetDisplayMode(), DISP_MONO_A | DISP_MONO_B);
  uint32_t others = 0;
  std::thread([&] { others = dspGetDisplayMode(); }).join();
  EXPECT_EQ(others, DISP_PALETTE_INDICES | DISP_DITHER);
}

TEST(DisplaySettings, TheFirstRecordInstallsTheRegionHooks) {
  ASSERT_TRUE(dspInitThread());
  dspRemoveRegionHooks();
  std::thread(dspInitThread).join();
  EXPECT_EQ(regionHooks().setRegion, nullptr);
  imgCleanupThreadSlots(TRUE);
  ASSERT_TRUE(dspInitThread());
  EXPECT_NE(regionHooks().setRegion, nullptr);
}

TEST(DisplaySettings, AThreadWithoutARecordHasNoFlags) {
  imgCleanupThreadSlots(TRUE);
  const InjectedFault fault(Fault::allocation, 0);
  EXPECT_EQ(dspGetDisplayMode(), 0u);
}

// The methods on devices of 1, 4, 8 and 24 bits.
std::string methodsOf(const BitmapDesc& bitmap, uint32_t mode) {
  std::string digits;
  for (const int32_t depth : {2, 7, 15, 16}) {
    digits += std::to_string(choosePaintMethod(bitmap, deviceClassOf(depth), mode));
  }
  return digits;
}

TEST(PaintMethod, FollowsTheDepthTheDeviceAndTheMode) {
  struct Case {
    int bits;
    uint32_t order;
    bool fixedPalette;
    const char *plain, *dithering, *fixed;
  };
  constexpr uint32_t kBgr = PIXORDER_BGR;
  for (const Case& c : {Case{1, kBgr, false, "0000", "0000", "0020"},
                        {2, kBgr, false, "1111", "2211", "2221"},
                        {7, kBgr, false, "1111", "2211", "2221"},
                        {4, kBgr, false, "0000", "2200", "2220"},
                        {4, kBgr, true, "0000", "2000", "2020"},
                        {8, kBgr, false, "0000", "2200", "2220"},
                        {8, kBgr, true, "0000", "2200", "2200"},
                        {12, PIXORDER_GRAY, false, "1111", "2211", "2221"},
                        {16, PIXORDER_GRAY, false, "1111", "2211", "2221"},
                        {16, kBgr, false, "1111", "2221", "2221"},
                        {24, kBgr, false, "0000", "2220", "2220"},
                        {24, PIXORDER_WIDE_RGB, false, "1111", "2221", "2221"},
                        {64, kBgr, false, "1111", "2221", "2221"}}) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, order " << c.order << ", fixed " << c.fixedPalette);
    TestBitmap bitmap = c.fixedPalette ? blankBitmap(1, 1, c.bits) : noisyBitmap(1, 1, c.bits);
    bitmap->colorOrder = c.order;
    EXPECT_EQ(methodsOf(*bitmap, DISP_FIXED_PALETTE), c.plain);
    EXPECT_EQ(methodsOf(*bitmap, DISP_DITHER), c.dithering);
    EXPECT_EQ(methodsOf(*bitmap, DISP_DITHER | DISP_FIXED_PALETTE), c.fixed);
  }
}

TEST(PaintMethod, BlackAndWhiteHasMethodsOfItsOwn) {
  TestBitmap bitmap = blankBitmap(1, 1, 1);
  EXPECT_EQ(methodsOf(*bitmap, DISP_MONO_A), "0333");
  EXPECT_EQ(methodsOf(*bitmap, DISP_MONO_A | DISP_MONO_B), "5333");
  std::swap(bitmap->palette[0], bitmap->palette[1]);
  EXPECT_EQ(methodsOf(*bitmap, DISP_MONO_A | DISP_MONO_B), "6444");
  bitmap->palette[0] = rgbQuad(255, 0, 0);
  EXPECT_EQ(methodsOf(*bitmap, DISP_MONO_B | DISP_DITHER | DISP_FIXED_PALETTE), "0022");
}

}  // namespace
}  // namespace vexo::test
