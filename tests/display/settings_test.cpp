/*
 * Checks that display flags belong to a thread's record, and how making and clearing such records
 * affects the region hooks.
 */
#include "display/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "display/fixtures.h"
#include "kernel/base/thread_slots.h"
#include "kernel/descriptor/region.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

TEST(DisplaySettings, EachThreadHasItsOwnFlags) {
  const ScopedDisplayMode mode(kAllModes, DISP_MONO_A | DISP_DITHER);
  // The first argument selects the flags to change and the second gives their values, so
  // DISP_MONO_A is left alone; the previous flags are returned.
  EXPECT_EQ(dspSetDisplayMode(DISP_DITHER | DISP_MONO_B, ~DISP_DITHER), DISP_MONO_A | DISP_DITHER);
  EXPECT_EQ(dspGetDisplayMode(), DISP_MONO_A | DISP_MONO_B);
  uint32_t others = 0;
  std::thread([&] { others = dspGetDisplayMode(); }).join();
  EXPECT_EQ(others, DISP_PALETTE_INDICES | DISP_DITHER);
}

TEST(DisplaySettings, TheFirstRecordInstallsTheRegionHooks) {
  ASSERT_TRUE(dspInitThread());
  dspRemoveRegionHooks();
  // This thread still has a record, so the new thread's is not the first and installs nothing.
  std::thread(dspInitThread).join();
  EXPECT_EQ(regionHooks().setRegion, nullptr);
  imgCleanupThreadSlots(TRUE);
  ASSERT_TRUE(dspInitThread());
  EXPECT_NE(regionHooks().setRegion, nullptr);
}

TEST(DisplaySettings, AThreadWithoutARecordHasNoFlags) {
  imgCleanupThreadSlots(TRUE);
  // With allocation failing, no record can be made, and the result is 0 instead of the defaults.
  const InjectedFault fault(Fault::allocation, 0);
  EXPECT_EQ(dspGetDisplayMode(), 0u);
}

}  // namespace
}  // namespace vexo::test
