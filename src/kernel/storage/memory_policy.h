// The calling thread's rules for where pixels are kept.
#pragma once

#include <cstdint>

#include "kernel/base/thread_settings.h"

namespace vexo {

// MEM_CONVENTIONAL or MEM_DISK.
int32_t WINAPI imgSetDefaultMemoryKind(uint32_t kind);
int32_t WINAPI imgGetDefaultMemoryKind(uint32_t* kind);

// Which of the values of a policy are given
inline constexpr uint8_t POLICY_RESERVE = 0x01;
inline constexpr uint8_t POLICY_MAX_CONVENTIONAL = 0x02;
inline constexpr uint8_t POLICY_TILE_SIZE = 0x04;
inline constexpr uint8_t POLICY_TILES_IN_MEMORY = 0x08;
inline constexpr uint8_t POLICY_MAX_MAPPED_TILES = 0x10;
inline constexpr uint8_t POLICY_ALL = 0x1F;

// The values are those of ThreadSettings. They are set in this order, up to the first that is refused.
int32_t WINAPI imgSetMemoryPolicy(int32_t reserve, int32_t maxConventional, int32_t tileSize, int32_t tilesInMemory,
                                  int32_t maxMappedTiles, uint8_t mask);
void WINAPI imgGetMemoryPolicy(int32_t* reserve, int32_t* maxConventional, int32_t* tileSize, int32_t* tilesInMemory,
                               int32_t* maxMappedTiles);

namespace storage {

// The policy and the state of the machine's memory, in bytes.
struct MemoryBudget {
  uint64_t unused;     // physical memory and page file
  uint64_t available;  // that, less the reserve
  uint64_t maxConventional;
};

MemoryBudget memoryBudget();
uint32_t policyTileSize();

// How the available memory is shared between resident tiles and views of the tiles in files.
struct TilePlan {
  uint32_t memoryTiles;
  uint32_t maxMapped;
};

TilePlan imgPlanTiles(uint32_t tiles, uint32_t tileBytes, uint64_t available);

}  // namespace storage
}  // namespace vexo
