/*
 * Keeps bitmap descriptors in an array behind a movable memory handle. The handle leads to a small
 * ListBlock that points to the array, so the array can be reallocated while the caller's handle
 * stays the same. The list calls reach the block through withList, which holds the lock for the
 * length of one operation. Descriptors are stored as shallow copies: putting one in hands over its
 * pixels, erase only drops the entry, and destroy frees the bitmap as well.
 */
#include "kernel/bitmap/list.h"

#include <algorithm>
#include <span>
#include <tuple>
#include <utility>

#include "kernel/base/memory.h"
#include "kernel/bitmap/allocation.h"
#include "kernel/bitmap/clone.h"
#include "platform/global_memory.h"

namespace vexo {
namespace {

// Keeps the array's size in bytes within INT32_MAX, so neither the count nor the byte size can
// overflow. With descriptors of 256 bytes, for instance, it would be 8388607.
constexpr uint32_t kMostItems = INT32_MAX / sizeof(BitmapDesc);

// What a list's handle leads to.
struct ListBlock {
  uint32_t count;
  BitmapDesc* items;  // a global block; null while the list is empty

  // From an index of the list on, as many of `wanted` items as there are.
  std::span<BitmapDesc> range(uint32_t index, uint32_t wanted) const {
    // The index must not exceed the count, or the subtraction wraps. With 5 items, index 3 and 10
    // wanted, the range has 2 items.
    return {items + index, std::min(wanted, count - index)};
  }

  // On failure the old array stays in place and valid. The first insertion comes here with a null
  // array and relies on imgGlobalRealloc to allocate one.
  bool reallocate(size_t room) {
    auto* moved = static_cast<BitmapDesc*>(imgGlobalRealloc(items, room * sizeof(BitmapDesc)));
    if (moved) items = moved;
    return moved != nullptr;
  }

  // Opens a gap and fills it: with 4 items, index 1 and 2 added, items 1 to 3 move to 3 to 5 and
  // the new ones take 1 and 2. `added` must not lie in this list's own array, which the
  // reallocation may move. A failure leaves the list as it was.
  int32_t insert(uint32_t index, std::span<const BitmapDesc> added) {
    if (added.size() > kMostItems - count || !reallocate(count + added.size())) return ERR_NO_MEMORY;
    // Computed after the reallocation, since the array may have moved. An index past the end
    // becomes an append.
    BitmapDesc* place = items + std::min(index, count);
    std::copy_backward(place, items + count, items + count + added.size());
    std::ranges::copy(added, place);
    count += added.size();
    return SUCCESS;
  }

  // Closes the gap without freeing any bitmap. `removed` must be a range of this list's array; its
  // pointers are stale afterwards. Destroying an empty list also comes here, with a null array.
  void erase(std::span<BitmapDesc> removed) {
    std::copy(removed.data() + removed.size(), items + count, removed.data());
    count -= removed.size();
    if (count > 0) {
      reallocate(count);  // the larger array serves as well
    } else {
      imgGlobalFree(std::exchange(items, nullptr));
    }
  }

  void destroy(std::span<BitmapDesc> doomed) {
    // The bitmaps go first, because erase overwrites their entries.
    for (BitmapDesc& item : doomed) imgFreeBitmap(&item);
    erase(doomed);
  }
};

template <class Operation>
int32_t withList(BitmapList list, Operation operation) {
  auto* block = list ? static_cast<ListBlock*>(platform::lockMovable(list)) : nullptr;
  if (!block) return ERR_INVALID_PARAMETER;
  // Unlocks on whichever path the operation returns. The block pointer must not be kept beyond
  // that.
  const ScopeExit unlock([list] { platform::unlockMovable(list); });
  return operation(*block);
}

// Makes a new list and has `fill` put a range of another list's items into it.
template <class Fill>
int32_t listFromRange(BitmapList* newList, BitmapList list, uint32_t index, uint32_t count, Fill fill) {
  return withList(list, [&](ListBlock& source) {
    // Also keeps the index within what range() requires.
    if (!newList || index >= source.count || count == 0) return ERR_INVALID_PARAMETER;
    BitmapList created = nullptr;
    if (const int32_t code = imgCreateBitmapList(&created); code != SUCCESS) return code;
    const int32_t code =
        withList(created, [&](ListBlock& target) { return fill(target, source, source.range(index, count)); });
    if (code == SUCCESS) {
      *newList = created;
    } else {
      // Frees the bitmaps that the new list already holds. A failed extraction has put none there,
      // so the source's bitmaps are not touched.
      imgDestroyBitmapList(created);
    }
    return code;
  });
}

BitmapDesc entryFor(const BitmapDesc* item) { return item ? *item : BitmapDesc{.size = 0}; }

}  // namespace

int32_t WINAPI imgCreateBitmapList(BitmapList* list) {
  if (!list) return ERR_INVALID_PARAMETER;
  *list = platform::allocateMovable(sizeof(ListBlock), platform::Fill::zero);
  // The zeroed block is already a valid empty list: no items and a null array.
  return *list ? SUCCESS : ERR_NO_MEMORY;
}

int32_t WINAPI imgDestroyBitmapList(BitmapList list) {
  const int32_t code = withList(list, [](ListBlock& block) {
    block.destroy(block.range(0, block.count));
    return SUCCESS;
  });
  // Done after withList has returned, when the block is unlocked again.
  if (code == SUCCESS) platform::freeMovable(list);
  return code;
}

int32_t WINAPI imgGetBitmapListCount(BitmapList list, uint32_t* count) {
  return withList(list, [&](const ListBlock& block) {
    if (!count) return ERR_INVALID_PARAMETER;
    *count = block.count;
    return SUCCESS;
  });
}

int32_t WINAPI imgGetBitmapListItem(BitmapList list, uint32_t index, BitmapDesc* out, uint32_t structSize) {
  return withList(list, [&](const ListBlock& block) {
    if (index >= block.count || !out) return ERR_INVALID_PARAMETER;
    if (structSize != sizeof(BitmapDesc)) return ERR_STRUCT_SIZE;
    *out = block.items[index];
    return SUCCESS;
  });
}

int32_t WINAPI imgSetBitmapListItem(BitmapList list, uint32_t index, const BitmapDesc* item) {
  return withList(list, [&](ListBlock& block) {
    if (index >= block.count) return ERR_INVALID_PARAMETER;
    // Only a wrong structure size is refused; the code for a null item must pass, since null makes
    // an empty entry.
    if (checkDescriptor(item) == ERR_STRUCT_SIZE) return ERR_STRUCT_SIZE;
    block.items[index] = entryFor(item);
    return SUCCESS;
  });
}

int32_t WINAPI imgInsertBitmapListItem(BitmapList list, uint32_t index, const BitmapDesc* item) {
  return withList(list, [&](ListBlock& block) {
    if (checkDescriptor(item) == ERR_STRUCT_SIZE) return ERR_STRUCT_SIZE;
    const BitmapDesc entry = entryFor(item);
    // The index needs no check, as insert clamps it: index 9 in a list of 3 appends.
    return block.insert(index, {&entry, 1});
  });
}

// Ownership of the bitmap passes to the caller. With a null `out`, the caller needs a copy of the
// descriptor from before, or nothing is left to free the bitmap by.
int32_t WINAPI imgRemoveBitmapListItem(BitmapList list, uint32_t index, BitmapDesc* out) {
  return withList(list, [&](ListBlock& block) {
    if (index >= block.count) return ERR_INVALID_PARAMETER;
    if (out) *out = block.items[index];
    if (checkDescriptor(out) == ERR_STRUCT_SIZE) return ERR_STRUCT_SIZE;
    block.erase(block.range(index, 1));
    return SUCCESS;
  });
}

int32_t WINAPI imgDeleteBitmapListItems(BitmapList list, uint32_t index, uint32_t count) {
  return withList(list, [&](ListBlock& block) {
    if (index >= block.count || count == 0) return ERR_INVALID_PARAMETER;
    block.destroy(block.range(index, count));
    return SUCCESS;
  });
}

// An entry without pixels ends the whole call with an error, as geoDuplicateBitmap refuses it, and
// the copies made so far are freed with the new list.
int32_t WINAPI imgCopyBitmapListRange(BitmapList* newList, BitmapList list, uint32_t index, uint32_t count) {
  return listFromRange(newList, list, index, count, [](ListBlock& target, ListBlock&, std::span<BitmapDesc> items) {
    for (const BitmapDesc& item : items) {
      OwnedBitmap copy;
      int32_t code = geoDuplicateBitmap(copy.get(), &item, sizeof item);
      if (code == SUCCESS) code = target.insert(LIST_END, {copy.get(), 1});
      if (code != SUCCESS) return code;
      // The list owns the copy only once insert has succeeded; until then `copy` would free it.
      std::ignore = copy.release();
    }
    return SUCCESS;
  });
}

int32_t WINAPI imgExtractBitmapListRange(BitmapList* newList, BitmapList list, uint32_t index, uint32_t count) {
  return listFromRange(newList, list, index, count,
                       [](ListBlock& target, ListBlock& source, std::span<BitmapDesc> items) {
                         const int32_t code = target.insert(0, items);
                         // Must follow the insertion, because erasing shifts the very entries that
                         // `items` refers to.
                         if (code == SUCCESS) source.erase(items);
                         return code;
                       });
}

}  // namespace vexo
