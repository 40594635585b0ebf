/*
 * Turns the calling thread's settings into byte limits and tile counts, and lets callers read and
 * change those settings. Limits are worked out on each call from the current state of memory, so
 * two calls can differ. Except for the tile size, a negative setting is a percentage; the setter
 * refuses any below -100, and the arithmetic here relies on that.
 */
#include "kernel/storage/memory_policy.h"

#include <algorithm>

#include "kernel/descriptor/dimensions.h"
#include "platform/global_memory.h"
#include "platform/result.h"

namespace vexo {
namespace {

constexpr int32_t kWhole = 100;  // percent
constexpr uint32_t kDefaultTileSize = 16 << 20;

// Dividing first keeps the product small and rounds down: -25 of 1050 bytes gives 10 * 25 = 250.
uint64_t bytesOrShare(int32_t setting, uint64_t whole) { return setting >= 0 ? setting : whole / kWhole * -setting; }

// A negative setting is the share that the views have of all the tiles outside memory, themselves included.
uint32_t wantedViews(int32_t setting, uint32_t tiles, uint32_t inMemory) {
  if (setting >= 0) return setting;
  // With 100 tiles, 20 of them in memory, and a setting of -20, this gives 80 * 20 / 80 = 20
  // views, a fifth of 80 + 20. At -100 the divisor would be zero, so that case is split off.
  const int32_t views = setting == -kWhole ? inMemory : mulDiv(tiles - inMemory, -setting, kWhole + setting);
  return std::max(views, 1);
}

}  // namespace

namespace storage {

MemoryBudget memoryBudget() {
  const ThreadSettings& settings = threadSettings();
  const platform::MemoryStatus status = platform::memoryStatus();
  const uint64_t unused = status.availablePhysical + status.availablePageFile;
  const uint64_t reserve = bytesOrShare(settings.reserve, status.totalPhysical + status.totalPageFile);
  // A percentage reserve is taken of all memory, a percentage maxConventional of the unused part.
  // The min() stops the subtraction from wrapping when the reserve is the larger.
  return {unused, unused - std::min(unused, reserve), bytesOrShare(settings.maxConventional, unused)};
}

uint32_t policyTileSize() {
  const int32_t size = threadSettings().tileSize;
  return size >= 1 ? size : kDefaultTileSize;
}

TilePlan imgPlanTiles(uint32_t tiles, uint32_t tileBytes, uint64_t available) {
  const ThreadSettings& settings = threadSettings();
  const int32_t wanted =
      settings.tilesInMemory >= 0 ? settings.tilesInMemory : mulDiv(tiles, -settings.tilesInMemory, kWhole);
  const auto inMemory = static_cast<uint32_t>(std::min<uint64_t>(wanted, available / tileBytes));
  if (inMemory >= tiles) return {tiles, 0};
  const uint32_t views = wantedViews(settings.maxMappedTiles, tiles, inMemory);
  // Views are paid for out of the same room. If 3 tiles fit, one wanted view gives {2, 1}, while
  // five give {0, 3}.
  if (views <= inMemory) return {inMemory - views, views};
  // One view is granted even when no tile fits.
  return {0, std::max(inMemory, 1u)};
}

}  // namespace storage

int32_t WINAPI imgSetDefaultMemoryKind(uint32_t kind) {
  if (kind != MEM_CONVENTIONAL && kind != MEM_DISK) return ERR_INVALID_PARAMETER;
  threadSettings().defaultMemoryKind = kind;
  return SUCCESS;
}

int32_t WINAPI imgGetDefaultMemoryKind(uint32_t* kind) {
  if (!kind) return ERR_INVALID_PARAMETER;
  *kind = threadSettings().defaultMemoryKind;
  return SUCCESS;
}

int32_t WINAPI imgSetMemoryPolicy(int32_t reserve, int32_t maxConventional, int32_t tileSize, int32_t tilesInMemory,
                                  int32_t maxMappedTiles, uint8_t mask) {
  // A value whose bit is missing from the mask is neither checked nor stored, and counts as
  // accepted.
  const auto set = [mask](uint8_t bit, int32_t& setting, int32_t value, int32_t least) {
    if (!(mask & bit)) return true;
    if (value >= least) setting = value;
    return value >= least;
  };
  ThreadSettings& settings = threadSettings();
  const bool accepted = set(POLICY_RESERVE, settings.reserve, reserve, -kWhole) &&
                        set(POLICY_MAX_CONVENTIONAL, settings.maxConventional, maxConventional, -kWhole) &&
                        set(POLICY_TILE_SIZE, settings.tileSize, tileSize, 0) &&
                        set(POLICY_TILES_IN_MEMORY, settings.tilesInMemory, tilesInMemory, -kWhole) &&
                        set(POLICY_MAX_MAPPED_TILES, settings.maxMappedTiles, maxMappedTiles, -kWhole);
  return accepted ? SUCCESS : ERR_INVALID_PARAMETER;
}

void WINAPI imgGetMemoryPolicy(int32_t* reserve, int32_t* maxConventional, int32_t* tileSize, int32_t* tilesInMemory,
                               int32_t* maxMappedTiles) {
  const ThreadSettings& settings = threadSettings();
  if (reserve) *reserve = settings.reserve;
  if (maxConventional) *maxConventional = settings.maxConventional;
  if (tileSize) *tileSize = settings.tileSize;
  if (tilesInMemory) *tilesInMemory = settings.tilesInMemory;
  if (maxMappedTiles) *maxMappedTiles = settings.maxMappedTiles;
}

}  // namespace vexo
