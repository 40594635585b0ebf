/*
 * Covers two families of allocation functions, global and heap, along with a tokenizer. Blocks may
 * pass between tagged and plain functions of one family but not between families, and injected
 * faults show what happens when memory runs out.
 */
#include "kernel/base/memory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/faults.h"

namespace vexo {
namespace {

TEST(Memory, AFailedResizeKeepsTheBlock) {
  // Reallocating null allocates a new block.
  auto* global = static_cast<uint8_t*>(imgGlobalReallocZeroedTagged(nullptr, 16, 0, 0));
  auto* heap = static_cast<uint8_t*>(imgAllocZeroedTagged(4, 4, 0, 0));
  {
    // The fault hits the next allocation and ends with the scope, so the other family is tried
    // afresh.
    const test::InjectedFault fault(test::Fault::allocation, 0);
    EXPECT_EQ(imgGlobalReallocTagged(global, 1000, 0, 0), nullptr);
  }
  {
    const test::InjectedFault fault(test::Fault::allocation, 0);
    EXPECT_EQ(imgReallocMemoryTagged(heap, 1000, 0, 0), nullptr);
  }
  // The last bytes are still readable and zero, so the failed calls neither freed nor changed the
  // blocks.
  EXPECT_EQ(global[15] | heap[15], 0);
  EXPECT_EQ(imgGlobalFreeTagged(global, 0, 0), 0);
  imgFreeMemoryTagged(heap, 0, 0);
  // With 64-bit sizes the product is 2^64 + 2, which would wrap to 2 bytes.
  EXPECT_EQ(imgAllocZeroed(SIZE_MAX / 2 + 2, 2), nullptr);
}

// The diagnostic words mean nothing: each block belongs to the family of its plain twin.
TEST(Memory, ATaggedBlockIsOneOfItsFamily) {
  auto* zeroed = static_cast<uint8_t*>(imgGlobalAllocLockedTagged(64, TRUE, 7, 9));
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(std::count(zeroed, zeroed + 64, 0), 64);
  zeroed = static_cast<uint8_t*>(imgGlobalReallocZeroed(zeroed, 128));
  EXPECT_EQ(std::count(zeroed, zeroed + 128, 0), 128);
  EXPECT_EQ(imgGlobalFree(zeroed), 0);

  auto* global = static_cast<uint8_t*>(imgGlobalAllocTagged(16, 7, 9));
  auto* locked = static_cast<uint8_t*>(imgGlobalAllocLockedTagged(16, FALSE, 7, 9));
  auto* heap = static_cast<uint8_t*>(imgAllocMemoryTagged(16, 7, 9));
  ASSERT_TRUE(global && locked && heap);
  for (uint8_t* block : {global, locked, heap}) std::fill_n(block, 16, 0x5A);
  global = static_cast<uint8_t*>(imgGlobalRealloc(global, 32));
  heap = static_cast<uint8_t*>(imgReallocMemory(heap, 32));
  // Growing keeps the 16 old bytes of both blocks, 32 in total.
  EXPECT_EQ(std::count(global, global + 16, 0x5A) + std::count(heap, heap + 16, 0x5A), 32);
  EXPECT_EQ(imgGlobalFree(global) + imgGlobalFree(locked), 0);
  imgFreeMemory(heap);

  const test::InjectedFault fault(test::Fault::allocation, 0);
  EXPECT_EQ(imgGlobalAllocTagged(16, 0, 0), nullptr);
}

TEST(Memory, TokenizerSkipsEmptyTokens) {
  char text[] = ",a,,b;c,";
  EXPECT_STREQ(imgTokenize(text, ","), "a");
  // Null delimiters give null but keep the place, so the next call still finds b.
  EXPECT_EQ(imgTokenize(nullptr, nullptr), nullptr);
  EXPECT_STREQ(imgTokenize(nullptr, ",;"), "b");
  EXPECT_STREQ(imgTokenize(nullptr, ","), "c");
  EXPECT_EQ(imgTokenize(nullptr, ","), nullptr);
  // An exhausted text stays exhausted.
  EXPECT_EQ(imgTokenize(nullptr, ","), nullptr);
}

}  // namespace
}  // namespace vexo
