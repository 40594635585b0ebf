#include "kernel/base/memory.h"

#include <gtest/gtest.h>

#include "support/faults.h"

namespace vexo {
namespace {

TEST(Memory, AFailedResizeKeepsTheBlock) {
  auto* global = static_cast<uint8_t*>(imgGlobalReallocZeroedTagged(nullptr, 16, 0, 0));
  auto* heap = static_cast<uint8_t*>(imgAllocZeroedTagged(4, 4, 0, 0));
  {
    const test::InjectedFault fault(test::Fault::allocation, 0);
    EXPECT_EQ(imgGlobalReallocTagged(global, 1000, 0, 0), nullptr);
  }
  {
    const test::InjectedFault fault(test::Fault::allocation, 0);
    EXPECT_EQ(imgReallocMemoryTagged(heap, 1000, 0, 0), nullptr);
  }
  EXPECT_EQ(global[15] | heap[15], 0);
  EXPECT_EQ(imgGlobalFreeTagged(global, 0, 0), 0);
  imgFreeMemoryTagged(heap, 0, 0);
  EXPECT_EQ(imgAllocZeroed(SIZE_MAX / 2 + 2, 2), nullptr);
}

TEST(Memory, TokenizerSkipsEmptyTokens) {
  char text[] = ",a,,b;c,";
  EXPECT_STREQ(imgTokenize(text, ","), "a");
  EXPECT_EQ(imgTokenize(nullptr, nullptr), nullptr);
  EXPECT_STREQ(imgTokenize(nullptr, ",;"), "b");
  EXPECT_STREQ(imgTokenize(nullptr, ","), "c");
  EXPECT_EQ(imgTokenize(nullptr, ","), nullptr);
  EXPECT_EQ(imgTokenize(nullptr, ","), nullptr);
}

}  // namespace
}  // namespace vexo
