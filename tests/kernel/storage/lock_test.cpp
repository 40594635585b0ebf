/*
 * Checks that a global block's data pointer stays valid until its last nested lock is released.
 */
#include "kernel/storage/lock.h"

#include <gtest/gtest.h>

#include "kernel/bitmap/allocation.h"
#include "support/bitmaps.h"

namespace vexo::test {
namespace {

TEST(StorageLock, LocksOfAGlobalBlockNest) {
  auto bitmap = blankBitmap(4, 2, 8, Store::global);
  imgLockBitmap(bitmap.get());
  { const StorageLock inner(*bitmap); }
  EXPECT_NE(bitmap->data, nullptr);
  // The outer lock is still held, and a locked block cannot change its height.
  EXPECT_EQ(imgSetBitmapHeight(bitmap.get(), 3), ERR_INVALID_PARAMETER);
  imgUnlockBitmap(bitmap.get());
  EXPECT_EQ(bitmap->data, nullptr);
  imgLockBitmap(bitmap.get());  // the free takes a locked bitmap too
}

}  // namespace
}  // namespace vexo::test
