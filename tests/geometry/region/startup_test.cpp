/*
 * Sets the module handle, views the region hook table as an array of words to count its empty
 * slots, then checks that installing leaves a caller's empty table alone. The last call restores
 * the shared table.
 */
#include "geometry/region/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>

#include "kernel/base/thread_settings.h"

namespace vexo {
namespace {

TEST(Startup, FillsEverySlotButKeepsACallersTable) {
  EXPECT_FALSE(imgSetModuleHandle(nullptr));
  EXPECT_TRUE(imgSetModuleHandle(toolkitModule()));
  const RegionHooks installed = regionHooks();
  const auto slots = std::bit_cast<std::array<uintptr_t, sizeof(RegionHooks) / sizeof(uintptr_t)>>(installed);
  EXPECT_EQ(std::ranges::count(slots, 0u), kIsWindows ? 0 : 2) << "natively the two HRGN slots stay empty";

  const RegionHooks empty{};
  imgSetRegionHooks(&empty);
  imgInstallRegionHooks();
  EXPECT_EQ(regionHooks().rotate, nullptr);
  imgSetRegionHooks(&installed);
}

}  // namespace
}  // namespace vexo
