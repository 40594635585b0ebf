// Reads a JPEG 2000 codestream down to the bytes of its code-blocks. The input's last byte also chooses how.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "j2k/codestream/codestream.h"

namespace {

using namespace vexo;
using namespace vexo::j2k;

// What a tile holds is bounded by its bytes, but the time to visit every block grows with the picture that a header
// declares, and a larger one shows nothing new.
constexpr Coord kMaxSamples = 1 << 20;
constexpr Coord kMaxTileComponents = 48;

void readBand(J2kBand& band) {
  const Rect grid = j2kBandBlockGrid(band);
  for (Coord i = 0; i < grid.area(); ++i) {
    J2kCodeBlock* block = nullptr;
    if (j2kOpenBlock(band, grid.pointAt(i), block) != SUCCESS) return;
    size_t length = 0;
    for (const CodedPass& pass : block->passes) length += pass.length;
    if (length != block->bytes.size() || block->region.empty()) std::abort();
    j2kCloseBlock(band, *block);
  }
}

void readTile(J2kTile& tile) {
  for (int c = 0; c < j2kTileComponentCount(tile); ++c) {
    for (J2kResolution* at = j2kTopResolution(j2kGetTileComponent(tile, c)); at; at = j2kLowerResolution(*at)) {
      for (J2kBand& band : at->bands) readBand(band);
    }
  }
}

void readTiles(J2kCodestream& codestream) {
  const Rect grid = j2kGetTileGrid(codestream);
  for (Coord i = 0; i < grid.area(); ++i) {
    J2kTile* tile = nullptr;
    if (j2kOpenTile(codestream, grid.pointAt(i), tile) != SUCCESS) continue;
    readTile(*tile);
    j2kCloseTile(*tile);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CodestreamHandle codestream;
  if (j2kCreateCodestreamInput(codestream, {data, size}) != SUCCESS) return 0;
  const Coord components = j2kGetComponentCount(*codestream);
  if (codestream->format.image.area() > kMaxSamples / components) return 0;
  if (std::ssize(codestream->tiles) * components > kMaxTileComponents) return 0;

  const auto chosen = [&](int bit) { return (data[size - 1] >> bit & 1) == 0; };
  if (chosen(0)) j2kSetResilient(*codestream, chosen(1));
  if (chosen(3)) j2kSetFussy(*codestream);
  if (chosen(4)) codestream->view = {true, chosen(1), chosen(2)};
  if (chosen(6)) {
    const Rect region = codestream->view.toView(Rect{{5, 20}, {9, 11}});
    j2kRestrictInput(*codestream, chosen(1) ? 1 : 0, 0, chosen(2) ? 1 : 0, chosen(5) ? 1 : 0, region);
  }

  if (chosen(7)) j2kSetPersistent(*codestream);
  readTiles(*codestream);
  j2kRestrictInput(*codestream, 0, 0, 0, 0, std::nullopt);
  readTiles(*codestream);
  return 0;
}
