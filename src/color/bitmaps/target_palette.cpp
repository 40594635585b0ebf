/*
 * Settles the palette for a target of 1 to 8 bits. DepthRequest::settle has to run first, because
 * the copying relies on a colour count that fits the depth. choosePalette then copies a finished
 * palette or turns to optimizePalette, which pins the fixed entries, has the builder choose
 * colours for the free ones and spreads these over their places. An inverse table from the builder
 * is renumbered to suit the whole palette.
 */
#include "color/bitmaps/target_palette.h"

#include <algorithm>
#include <span>
#include <vector>

#include "color/bitmaps/bit_depth.h"
#include "color/palette/system_colors.h"
#include "kernel/base/memory.h"
#include "kernel/palette/quantizer.h"

namespace vexo::color {
namespace {

bool isFree(RGBQUAD entry) { return (entry.rgbReserved & kWithheldEntryFlags) == PALETTE_ENTRY_FREE; }

// Copies the caller's array or the handle's entries. With neither, `given` stays empty.
int32_t readGivenPalette(const DepthRequest& request, std::vector<RGBQUAD>& given) {
  if (request.palette) given.assign(request.palette, request.palette + request.colors);
  if (!request.paletteHandle) return SUCCESS;
  RGBQUAD* entries = nullptr;
  uint32_t count = request.colors;
  const int32_t code = clrGetPaletteHandleEntries(&entries, request.paletteHandle, &count);
  // Owned before the status is looked at, so that the block is freed on a failure too.
  const Owned<RGBQUAD*, imgFreeMemory> block(entries);
  if (code == SUCCESS) given.assign(entries, entries + count);
  return code;
}

// Places the fixed entries, and lists the indices of the others.
int32_t fixEntries(const DepthRequest& request, TargetPalette& target, std::vector<uint32_t>& free) {
  std::vector<RGBQUAD> given;
  if (const int32_t code = readGivenPalette(request, given); code != SUCCESS) return code;
  std::fill_n(target.entries.begin(), request.colors, RGBQUAD{0, 0, 0, PALETTE_ENTRY_FREE});
  if (request.flags & DEPTH_SYSTEM_COLORS) clrGetStaticSystemColors(target.entries.data(), request.colors);
  for (uint32_t index = 0; index < request.colors; ++index) {
    // The caller's entry wins over a system colour at the same index, but one marked free lets the
    // system colour stand. The indices are collected in rising order, which optimizePalette needs
    // for its first and last free entry.
    if (!given.empty() && !isFree(given[index])) target.entries[index] = given[index];
    if (isFree(target.entries[index])) free.push_back(index);
  }
  return SUCCESS;
}

// The builder counts from its first colour, and dithering from the first entry that may be chosen.
void rebaseTable(InverseColorTable& table, std::span<const RGBQUAD> entriesBefore) {
  // Cells hold an index plus one, and 0 for unknown, which must stay 0. If 10 entries come before
  // the first free one and 2 of them are withheld from choice, the builder's cell 1 becomes 9.
  const auto skipped = static_cast<uint32_t>(std::ranges::count_if(
      entriesBefore, [](RGBQUAD entry) { return (entry.rgbReserved & kWithheldEntryFlags) == 0; }));
  for (uint32_t& cell : table.cells) {
    if (cell != 0) cell += skipped;
  }
}

}  // namespace

uint32_t DepthRequest::paletteFlags() const {
  constexpr uint32_t kLowFlags = DEPTH_DOMINANT_COLORS - 1;
  // DEPTH_DOMINANT_COLORS and all higher bits, the dither method among them, are cut off here.
  // DEPTH_USE_PALETTE_HANDLE alone, 0x100, gives 0x010.
  const uint32_t choice = flags & kLowFlags & ~(DEPTH_GRAY | DEPTH_USE_PALETTE_HANDLE);
  return flags & DEPTH_USE_PALETTE_HANDLE ? choice | DEPTH_GIVEN_PALETTE : choice;
}

int32_t DepthRequest::settle() {
  if ((palette && paletteHandle) || !isValidDepth(bits)) return ERR_INVALID_PARAMETER;
  // At 4 bits, 0 and 300 both become 16, while 10 stays.
  if (wantsPalette() && (colors == 0 || colors > 1u << bits)) colors = 1u << bits;
  return SUCCESS;
}

int32_t optimizePalette(const DepthRequest& request, const PaletteBuilder& build, TargetPalette& target) {
  target.colors = request.colors;
  std::vector<uint32_t> free;
  if (const int32_t code = fixEntries(request, target, free); code != SUCCESS || free.empty()) return code;

  // Free entries 10 to 245 make 236 places, as many as there are indices, so they form one run.
  // With gaps, adding one number to the table's cells could not make them right.
  const bool contiguous = free.back() - free.front() + 1 == free.size();
  const bool wantsTable = contiguous && !(request.flags & DEPTH_NO_SHARED_TABLE);
  std::array<RGBQUAD, kMaxPaletteColors> chosen{};
  auto count = static_cast<uint32_t>(free.size());
  InverseColorTable* table = nullptr;
  uint32_t reduced = 1;
  if (const int32_t code = build(chosen.data(), &count, wantsTable ? &table : nullptr, &reduced); code != SUCCESS) {
    return code;
  }
  target.table.reset(table);
  if (table) rebaseTable(*table, std::span(target.entries).first(free.front()));

  for (size_t i = 0; i < free.size(); ++i) {
    target.entries[free[i]] = chosen[i];
    // Places beyond the colours found are written as well, from the zeroed rest of `chosen`. A
    // palette given as a handle gets nothing back.
    if (request.palette) request.palette[free[i]] = chosen[i];
  }
  // An unreduced result may leave places over. With 16 entries, all free, and a count of 5, the
  // loop below ends at 5 colours; a fixed entry at 15 stops it at once.
  if (reduced) return SUCCESS;
  target.exact = contiguous;
  // Unused entries can go only from the end: fixed ones above them keep their indices.
  for (size_t i = free.size(); i > std::max(count, 1u) && free[i - 1] == target.colors - 1; --i) --target.colors;
  return SUCCESS;
}

int32_t choosePalette(const DepthRequest& request, const PaletteBuilder& build, TargetPalette& target) {
  const uint32_t choice = request.paletteFlags() & ~DEPTH_BGR;
  if ((choice & ~(DEPTH_OPTIMIZED_PALETTE | DEPTH_SYSTEM_COLORS | DEPTH_NO_SHARED_TABLE)) == 0) {
    return optimizePalette(request, build, target);
  }
  std::vector<RGBQUAD> given;
  if (const int32_t code = readGivenPalette(request, given); code != SUCCESS) return code;
  target.colors = request.colors;
  // The cube together with the fixed palette, 0x041, gives the cube at 8 bits and the fixed
  // palette at 4. The cube alone at 4 bits matches no branch and is refused.
  if ((choice & ~DEPTH_FIXED_PALETTE) == DEPTH_COLOR_CUBE && request.bits == 8) {
    std::ranges::copy(colorCubePalette(), target.entries.begin());
  } else if ((choice & ~DEPTH_COLOR_CUBE) == DEPTH_FIXED_PALETTE) {
    std::copy_n(imgGetFixedPalette(request.bits), request.colors, target.entries.begin());
  } else if ((choice & ~DEPTH_USER_TABLE) == DEPTH_GIVEN_PALETTE && !given.empty()) {
    std::ranges::copy(given, target.entries.begin());
  } else {
    return ERR_INVALID_PARAMETER;
  }
  return SUCCESS;
}

}  // namespace vexo::color
