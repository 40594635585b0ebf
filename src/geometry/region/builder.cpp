#include "geometry/region/builder.h"

#include <cstring>

#include "geometry/region/startup.h"
#include "kernel/base/memory.h"

namespace vexo::region {
namespace {

// Every region record is made in this file, so a program that can give a bitmap a region has it, and with it this
// object. It hands the kernel the region functions before main, as the module does when it is loaded, and a program
// that links the toolkit itself has nothing to call first. A table that a caller sets afterwards stays.
struct RegionHooksAtStart {
  RegionHooksAtStart() { imgInstallRegionHooks(); }
};
const RegionHooksAtStart regionHooksAtStart;

void* copyToGlobal(std::span<const std::byte> bytes) {
  void* block = imgGlobalAlloc(bytes.size());
  return block ? std::memcpy(block, bytes.data(), bytes.size()) : nullptr;
}

}  // namespace

void rgnBuilderAddRun(RegionBuilder& builder, int32_t start, int32_t end) {
  if (start >= end) return;
  if (builder.runs.size() > builder.rowStart && builder.runs.back().end >= start) {
    builder.runs.back().end = std::max(builder.runs.back().end, end);
  } else {
    builder.runs.push_back({start, end});
  }
}

void rgnBuilderEndRow(RegionBuilder& builder) {
  const int32_t row = builder.row++;
  const auto runs = std::span(builder.runs).subspan(builder.rowStart);
  if (runs.empty()) return;

  // Empty rows get their entries only now, so those before the first run and after the last have none.
  builder.bounds = enclosingRect(builder.bounds, {runs.front().start, row, runs.back().end, row + 1});
  builder.rows.resize(row - builder.bounds.top);
  builder.rows.push_back({static_cast<uint32_t>(runs.size() * kCoordinatesPerRun),
                          static_cast<uint32_t>(builder.rowStart * sizeof(RegionRun))});
  builder.rowStart = builder.runs.size();
}

int32_t rgnBuilderFinish(const RegionBuilder& builder, RegionPtr& out) {
  return makeRecord(out, builder.bounds, builder.rows, builder.runs);
}

int32_t makeRecord(RegionPtr& out, const RECT& bounds, std::span<const RegionRow> rows,
                   std::span<const RegionRun> runs) {
  if (runs.size() > kMostRuns) return ERR_NO_MEMORY;
  RegionPtr region(static_cast<BitmapRegion*>(imgGlobalAllocLocked(sizeof(BitmapRegion), TRUE)));
  if (!region) return ERR_NO_MEMORY;
  if (!runs.empty()) {
    region->bounds = bounds;
    region->rowTableSize = static_cast<uint32_t>(rows.size_bytes());
    region->rowTable = static_cast<RegionRow*>(copyToGlobal(std::as_bytes(rows)));
    region->runDataSize = static_cast<uint32_t>(runs.size_bytes());
    region->runData = static_cast<int32_t*>(copyToGlobal(std::as_bytes(runs)));
    if (!region->rowTable || !region->runData) return ERR_NO_MEMORY;
  }
  out = std::move(region);
  return SUCCESS;
}

}  // namespace vexo::region
