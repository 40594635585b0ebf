// Asking how a bitmap is stored, and moving its pixels to another kind of storage. A move keeps every other attribute,
// reports to the thread's copy status callback, and keeps the old storage when it fails.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// The kind is MEM_CONVENTIONAL for all flat memory. The other results, each optional, are written for tiles only.
int32_t WINAPI imgGetBitmapStorageInfo(const BitmapDesc* bitmap, uint32_t* kind, uint32_t* tileBytes,
                                       uint32_t* tileCount, uint32_t* memoryTiles, uint32_t* maxMapped,
                                       uint32_t* mappedCount);

// Which of the values of a change are given
inline constexpr uint32_t STORAGE_KIND = 0x01;
inline constexpr uint32_t STORAGE_TILE_BYTES = 0x02;
inline constexpr uint32_t STORAGE_TILE_COUNT = 0x04;
inline constexpr uint32_t STORAGE_MEMORY_TILES = 0x08;
inline constexpr uint32_t STORAGE_MAX_MAPPED = 0x10;
inline constexpr uint32_t STORAGE_MAPPED_COUNT = 0x20;

// A bitmap gets as many tiles as its rows fill. The count sets their size only when nothing else does.
int32_t WINAPI imgChangeBitmapMemoryKind(BitmapDesc* bitmap, uint32_t memoryKind, uint32_t tileBytes,
                                         uint32_t tileCount, uint32_t memoryTiles, uint32_t maxMapped,
                                         uint32_t mappedCount, uint32_t mask);

// Sets `dataSize` to the bytes that the pixels take as they are stored now.
int32_t WINAPI imgUpdateDataSize(BitmapDesc* bitmap);

enum BitmapCompression : uint32_t { STORE_PLAIN = 0, STORE_RUNS = 1, STORE_BANDS = 2 };

int32_t WINAPI imgSetBitmapCompression(BitmapDesc* bitmap, uint32_t mode);

// Moves a 1-bit bitmap into runs, or out of runs or bands.
int32_t WINAPI imgToggleBitmapCompression(BitmapDesc* bitmap);

// The copy shares the source's palette, region and overlays: give it back with geoReleaseBitmapParts(CLONE_ALLOCATE).
int32_t WINAPI imgCopyBitmapCompressed(BitmapDesc* destination, const BitmapDesc* source, uint32_t structSize,
                                       int32_t runLength, int32_t banded);

}  // namespace vexo
