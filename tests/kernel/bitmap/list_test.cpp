/*
 * Moves bitmap descriptors in and out of a list, singly and in ranges, and checks order, contents
 * and ownership. listOfWidths() builds items that are recognised by their width, and widthsOf()
 * turns a list back into widths while comparing the pixels, so a test can state its expectation as
 * a row of numbers. The range test repeats the same operations while allocations fail and requires
 * the list to be unchanged after each failure.
 */
#include "kernel/bitmap/list.h"

#include <gmock/gmock.h>

#include "platform/guard.h"
#include "support/bitmaps.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;
using OwnedList = Owned<BitmapList, imgDestroyBitmapList>;

// A width of 0 stands for an empty entry.
OwnedList listOfWidths(std::initializer_list<int> widths) {
  BitmapList list = nullptr;
  EXPECT_EQ(imgCreateBitmapList(&list), SUCCESS);
  for (const int width : widths) {
    // The bitmap is released from its owner because the list takes it over and frees it when
    // destroyed.
    const BitmapDesc item = width ? noiseBitmap(width, 2, 8).release() : BitmapDesc();
    EXPECT_EQ(imgInsertBitmapListItem(list, LIST_END, width ? &item : nullptr), SUCCESS);
  }
  return OwnedList(list);
}

std::vector<int> widthsOf(const OwnedList& list) {
  uint32_t count = 0;
  EXPECT_EQ(imgGetBitmapListCount(list.get(), &count), SUCCESS);
  std::vector<int> widths;
  // The number of widths read so far is also the next index, so the loop ends at the first index
  // that the list refuses. The count is compared afterwards.
  for (BitmapDesc item; imgGetBitmapListItem(list.get(), widths.size(), &item, sizeof item) == SUCCESS;) {
    widths.push_back(item.width);
    if (item.width == 0) continue;
    EXPECT_EQ(pixelsOf(item), pixelsOf(*noiseBitmap(item.width, 2, 8)));
  }
  EXPECT_EQ(widths.size(), count);
  return widths;
}

TEST(BitmapList, ItemsMoveInAndOut) {
  const OwnedList list = listOfWidths({1, 2, 0, 3, 0, 4});
  BitmapDesc item;
  // Entry 2 is empty, so there is nothing to hand out, and the refusal leaves it in place.
  EXPECT_EQ(imgRemoveBitmapListItem(list.get(), 2, &item), ERR_STRUCT_SIZE);
  EXPECT_EQ(imgInsertBitmapListItem(list.get(), 0, &item), ERR_STRUCT_SIZE);
  // Traced by width: removing entry 3 gives 1 2 0 0 4, and inserting it at 1 gives 1 3 2 0 0 4.
  // Clearing entry 0 and storing its bitmap at 3 gives 0 3 2 1 0 4. Clearing first keeps two
  // entries from holding the same pixels.
  ASSERT_EQ(imgRemoveBitmapListItem(list.get(), 3, &item), SUCCESS);
  ASSERT_EQ(imgInsertBitmapListItem(list.get(), 1, &item), SUCCESS);
  ASSERT_EQ(imgGetBitmapListItem(list.get(), 0, &item, sizeof item), SUCCESS);
  ASSERT_EQ(imgSetBitmapListItem(list.get(), 0, nullptr), SUCCESS);
  ASSERT_EQ(imgSetBitmapListItem(list.get(), 3, &item), SUCCESS);
  EXPECT_THAT(widthsOf(list), ElementsAre(0, 3, 2, 1, 0, 4));
  // Ten items are asked for but three remain from index 3, so the count is cut to the end.
  EXPECT_EQ(imgDeleteBitmapListItems(list.get(), 3, 10), SUCCESS);
  EXPECT_THAT(widthsOf(list), ElementsAre(0, 3, 2));

  EXPECT_EQ(imgGetBitmapListItem(list.get(), 0, &item, sizeof item - 4), ERR_STRUCT_SIZE);
  EXPECT_EQ(imgDeleteBitmapListItems(list.get(), 0, 0), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgRemoveBitmapListItem(list.get(), 3, nullptr), ERR_INVALID_PARAMETER);
  EXPECT_EQ(imgDestroyBitmapList(nullptr), ERR_INVALID_PARAMETER);
}

TEST(BitmapList, RangesAreCopiedOrMovedWholeOrNotAtAll) {
  const OwnedList list = listOfWidths({1, 2, 3, 4});
  // Copying goes first because it leaves the list whole for the extraction.
  for (const auto takeRange : {imgCopyBitmapListRange, imgExtractBitmapListRange}) {
    OwnedList taken;
    const auto take = [&] {
      BitmapList created = nullptr;
      const int32_t code = takeRange(&created, list.get(), 1, 2);
      taken.reset(created);
      return code;
    };
    const int failures = failEachInTurn(Fault::allocation, take, [&](int32_t code) {
      EXPECT_EQ(code, taken ? SUCCESS : ERR_NO_MEMORY);
      if (code == SUCCESS && takeRange == imgExtractBitmapListRange) {  // only the shrinking failed: undo the move
        for (BitmapDesc item; imgRemoveBitmapListItem(taken.get(), 0, &item) == SUCCESS;) {
          // An item of width w began at index w - 1, so width 2 returns to index 1 and then width
          // 3 to index 2.
          imgInsertBitmapListItem(list.get(), item.width - 1, &item);
        }
      }
      EXPECT_THAT(widthsOf(list), ElementsAre(1, 2, 3, 4));
    });
    EXPECT_GE(failures, 2);
    // The last run, in which nothing failed, is not undone, so its result is still held here.
    EXPECT_THAT(widthsOf(taken), ElementsAre(2, 3));
  }
  EXPECT_THAT(widthsOf(list), ElementsAre(1, 4));
}

}  // namespace
}  // namespace vexo::test
