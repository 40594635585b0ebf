/*
 * Asks the system for the clipboard format's name and compares it with fixed text.
 */
#include "display/region_format.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

TEST(RegionFormat, HasItsPublishedName) {
  char name[32] = {};
  GetClipboardFormatNameA(regionClipboardFormat(), name, sizeof name);
  EXPECT_STREQ(name, "VEXOSUITE 8.0 Region");
}

}  // namespace
}  // namespace vexo
