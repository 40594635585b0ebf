// An ordered list of bitmaps in global memory. It owns what is put into it, until that is taken out again.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

using BitmapList = HGLOBAL;

// Any index past the last item appends; this one always is.
inline constexpr uint32_t LIST_END = UINT32_MAX;

int32_t WINAPI imgCreateBitmapList(BitmapList* list);
int32_t WINAPI imgDestroyBitmapList(BitmapList list);
int32_t WINAPI imgGetBitmapListCount(BitmapList list, uint32_t* count);

// The copy is a view: the list still owns the bitmap.
int32_t WINAPI imgGetBitmapListItem(BitmapList list, uint32_t index, BitmapDesc* out, uint32_t structSize);

// A null item makes an all-zero entry. The entry that is overwritten is not freed.
int32_t WINAPI imgSetBitmapListItem(BitmapList list, uint32_t index, const BitmapDesc* item);
int32_t WINAPI imgInsertBitmapListItem(BitmapList list, uint32_t index, const BitmapDesc* item);

// Takes an item out without freeing it. `out` may be null.
int32_t WINAPI imgRemoveBitmapListItem(BitmapList list, uint32_t index, BitmapDesc* out);

// These free, duplicate and move `count` items, or as many as there are.
int32_t WINAPI imgDeleteBitmapListItems(BitmapList list, uint32_t index, uint32_t count);
int32_t WINAPI imgCopyBitmapListRange(BitmapList* newList, BitmapList list, uint32_t index, uint32_t count);
int32_t WINAPI imgExtractBitmapListRange(BitmapList* newList, BitmapList list, uint32_t index, uint32_t count);

}  // namespace vexo
