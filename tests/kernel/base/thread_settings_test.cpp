/*
 * Checks that settings and slot values belong to one thread, and what becomes of them when it
 * ends, cleans up or runs out of memory. A record is made on first use and dropped by a clean-up,
 * after which the defaults apply again. Tests use short-lived threads that are joined at once, so
 * an ended thread is certain to have ended before the next step.
 */
#include "kernel/base/thread_settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kernel/base/thread_slots.h"
#include "platform/result.h"
#include "support/faults.h"

namespace vexo {
namespace {

// The counter is atomic because a value may be destroyed on another thread than the one that set
// it.
void WINAPI countDestruction(void* counter) { ++*static_cast<std::atomic<int>*>(counter); }

int32_t WINAPI goOn(uint32_t, UserData) { return SUCCESS; }

void onNewThread(const auto& body) { std::thread(body).join(); }

TEST(ThreadSettings, AnotherThreadSeesOnlyWhatItCopies) {
  onNewThread([] {
    // The setter returns the previous value, here still the default of a fresh thread.
    EXPECT_EQ(imgSetDefaultXResolution(300), DEFAULT_RESOLUTION);
    EXPECT_EQ(imgSetDefaultDitherMethod(DITHER_LAST), SUCCESS);
    EXPECT_EQ(imgSetDefaultDitherMethod(DITHER_LAST + 1), ERR_INVALID_PARAMETER);
    EXPECT_EQ(imgSetAuxiliaryWords(3, 4), SUCCESS);
    imgSetStatusCallback(goOn, 7, nullptr, nullptr);
    // The pointer to the outer thread's record stays valid, as that thread waits in join.
    onNewThread([source = imgGetThreadSettings()] {
      EXPECT_EQ(imgGetDefaultXResolution(), DEFAULT_RESOLUTION);
      imgCopyThreadSettings(source);
      EXPECT_EQ(imgGetDefaultXResolution(), 300);
      EXPECT_EQ(threadSettings().auxiliaryWords, (std::array<UserData, 2>{0, 0})) << "they are not copied";
      EXPECT_EQ(imgGetDefaultDitherMethod(), DITHER_LAST);
      // The status callback is not taken over by the copy, just like the auxiliary words.
      EXPECT_EQ(imgGetStatusCallback(nullptr), nullptr);
    });
    StatusCallback old = nullptr;
    UserData oldData = 0;
    imgSetStatusCallback(nullptr, 0, &old, &oldData);
    EXPECT_EQ(old, goOn);
    EXPECT_EQ(oldData, 7u);
    EXPECT_EQ(imgGetCopyStatusCallback(nullptr), nullptr);
  });
}

TEST(ThreadSettings, TheFallbackRecordServesWhenMemoryIsShort) {
  const auto firstUse = [] {
    // Dropping the record forces the getter to allocate again, so the injected failures hit that
    // path.
    imgCleanupThreadSlots(TRUE);
    return imgGetDefaultYResolution();
  };
  EXPECT_GT(
      test::failEachInTurn(test::Fault::allocation, firstUse, [](int32_t dpi) { EXPECT_EQ(dpi, DEFAULT_RESOLUTION); }),
      1);
}

TEST(ThreadSettings, EightThreadsKeepTheirOwnValuesThroughEachOthersCleanUps) {
  std::vector<std::jthread> threads;
  for (int32_t own = 1; own <= 8; ++own) {
    threads.emplace_back([own] {
      for (int round = 0; round < 200; ++round) {
        // The clean-up of the previous round discarded the value, so the default of 150 is back
        // each time.
        ASSERT_EQ(imgSetDefaultYResolution(own), 150);
        ASSERT_EQ(imgGetDefaultYResolution(), own);
        imgCleanupThreadSlots(FALSE);
      }
    });
  }
}

TEST(ThreadSlots, EachNewThreadReapsTheEndedOnes) {
  std::atomic<int> destroyed = 0;
  const ThreadSlot slot = imgAllocThreadSlot(countDestruction);
  for (int ended = 0; ended < 8; ++ended) {
    onNewThread([&] {
      // First use on a new thread clears up after ended ones: when ended is 3, three values have
      // been destroyed.
      imgGetThreadSettings();
      EXPECT_EQ(destroyed, ended);
      EXPECT_EQ(imgGetThreadSlotValue(slot), nullptr);
      EXPECT_TRUE(imgSetThreadSlotValue(slot, &destroyed));
    });
  }
  // No further thread starts, so the eighth value waits for this call. It empties the slot, which
  // is then freed.
  imgCleanupExitedThreads();
  EXPECT_EQ(destroyed, 8);
  EXPECT_FALSE(imgIsThreadSlot(slot));
}

TEST(ThreadSlots, ACleanUpFreesOnlyTheSlotsThatItEmpties) {
  int value = 0;
  const ThreadSlot unused = imgAllocThreadSlot(nullptr);
  const ThreadSlot used = imgAllocThreadSlot(nullptr);
  ASSERT_TRUE(imgSetThreadSlotValue(used, &value));
  std::thread([] {
    // This thread holds no values, so its clean-up must leave both slots alone.
    imgCleanupThreadSlots(FALSE);
    imgCleanupExitedThreads();
  }).join();
  EXPECT_TRUE(imgIsThreadSlot(unused));
  EXPECT_TRUE(imgIsThreadSlot(used));
  imgCleanupThreadSlots(FALSE);
  // It never held a value, so the clean-up did not empty it and the handle stays usable.
  EXPECT_TRUE(imgIsThreadSlot(unused));
  EXPECT_FALSE(imgIsThreadSlot(used));
  EXPECT_TRUE(imgSetThreadSlotValue(unused, &value));
  EXPECT_TRUE(imgFreeThreadSlot(unused));
}

TEST(ThreadSlots, FreeingDestroysTheValuesAndEndsTheHandle) {
  std::atomic<int> destroyed = 0;
  const ThreadSlot slot = imgAllocThreadSlot(countDestruction);
  ASSERT_TRUE(imgSetThreadSlotValue(slot, &destroyed));
  EXPECT_TRUE(imgFreeThreadSlot(slot));
  EXPECT_EQ(destroyed, 1);
  // The new slot may take the old one's place, yet the old handle must be refused and must not
  // reach it.
  const ThreadSlot next = imgAllocThreadSlot(nullptr);
  EXPECT_FALSE(imgSetThreadSlotValue(slot, &destroyed));
  EXPECT_FALSE(imgFreeThreadSlot(slot));
  EXPECT_TRUE(imgFreeThreadSlot(next));
}

}  // namespace
}  // namespace vexo
