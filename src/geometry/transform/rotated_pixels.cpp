#include "geometry/transform/rotated_pixels.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "kernel/base/progress.h"
#include "kernel/bitmap/storage_kind.h"
#include "kernel/descriptor/dimensions.h"
#include "kernel/pixels/pixel.h"
#include "kernel/pixels/rows.h"

namespace vexo::geometry {
namespace {

// The target is made in tiles. What one of them needs of the source fits the cache, or one small buffer.
constexpr uint32_t kTileWidth = 128;
constexpr uint32_t kTileHeight = 32;

// The pixels of a side of the source that are within reach of four coordinates or lie between them.
std::pair<int32_t, int32_t> reachOf(std::initializer_list<int64_t> pixels, int32_t side) {
  const auto [lowest, highest] = std::minmax(pixels);
  return {static_cast<int32_t>(std::clamp<int64_t>(lowest - kSamplerReach, 0, side)),
          static_cast<int32_t>(std::clamp<int64_t>(highest + kSamplerReach + 1, 0, side))};
}

// Shows flat memory as it lies. From any other storage it reads what each tile needs.
class WindowReader {
 public:
  explicit WindowReader(const BitmapDesc& source)
      : lock_(source), window_{&source, flatPixels(source), source.bytesPerLine} {}

  SourceWindow& window() { return window_; }

  // The walk is at the tile's first pixel.
  int32_t cover(const Walk& walk, uint32_t columns, uint32_t rows) {
    const BitmapDesc& source = *window_.bitmap;
    if (flatPixels(source)) return SUCCESS;
    const Walk a = walk.after(columns);
    const Walk b = walk.after(0, rows);
    const Walk c = walk.after(columns, rows);
    const auto [left, right] = reachOf({walk.x.pixel(), a.x.pixel(), b.x.pixel(), c.x.pixel()}, source.width);
    const auto [top, bottom] = reachOf({walk.y.pixel(), a.y.pixel(), b.y.pixel(), c.y.pixel()}, source.height);
    return left < right ? read({left - left % 8, top, right, bottom}) : SUCCESS;
  }

 private:
  // The area's left side starts a byte.
  int32_t read(const RECT& area) {
    const uint32_t bytes = bytesHolding(window_.bitmap->bitsPerPixel, 0, area.right - area.left);
    buffer_.resize(size_t{bytes} * (area.bottom - area.top));
    window_.pixels = buffer_.data();
    window_.stride = bytes;
    window_.left = area.left;
    window_.top = area.top;
    int32_t code = SUCCESS;
    for (int32_t row = area.top; row < area.bottom && code == SUCCESS; ++row) {
      uint8_t* out = &buffer_[size_t{bytes} * (row - area.top)];
      code = transferCode(imgGetBitmapRowPart(window_.bitmap, out, row, area.left, bytes), bytes);
    }
    return code;
  }

  StorageLock lock_;
  SourceWindow window_;
  std::vector<uint8_t> buffer_;
};

int32_t rotateUncompressed(const BitmapDesc& source, BitmapDesc& target, const Walk& walk, uint32_t flags,
                           uint32_t fillColor, Percents percents) {
  WindowReader reader(source);
  if (const int32_t code = imgFillColorRow(&target, fillColor, reader.window().fill.data(), 1); code != SUCCESS) {
    return code;
  }
  const RowSampler sample = samplerFor(source, flags);
  const uint32_t width = target.width;
  const uint32_t height = target.height;
  std::vector<uint8_t> band(target.bytesPerLine * std::min(kTileHeight, height));
  const auto bandRow = [&](uint32_t row) { return &band[row % kTileHeight * target.bytesPerLine]; };

  const auto makeBand = [&](uint32_t top) {
    const uint32_t bottom = std::min(top + kTileHeight, height);
    for (uint32_t left = 0; left < width; left += kTileWidth) {
      const uint32_t right = std::min(left + kTileWidth, width);
      if (const int32_t code = reader.cover(walk.after(left, top), right - left, bottom - top); code != SUCCESS) {
        return code;
      }
      for (uint32_t row = top; row < bottom; ++row) {
        sample(reader.window(), walk.after(left, row), bandRow(row), left, right);
      }
    }
    return SUCCESS;
  };

  RowWriter writer(target);
  return Progress(height, percents.first, percents.last).run([&](uint32_t row) {
    const int32_t code = row % kTileHeight == 0 ? makeBand(row) : SUCCESS;
    return code == SUCCESS ? writer.write(row, bandRow(row)) : code;
  });
}

}  // namespace

int32_t rotatePixels(const BitmapDesc& source, BitmapDesc& target, const Walk& walk, uint32_t flags, uint32_t fillColor,
                     Percents percents) {
  // Each row of the source is read many times, so it is expanded once beforehand.
  const bool compressed = source.flags & (BMF_COMPRESSED | BMF_SUPER_COMPRESSED);
  OwnedBitmap plain(CLONE_ALLOCATE);
  const int32_t code =
      compressed ? imgCopyBitmapCompressed(plain.get(), &source, sizeof source, FALSE, FALSE) : SUCCESS;
  if (code != SUCCESS) return code;
  return rotateUncompressed(compressed ? *plain : source, target, walk, flags, fillColor, percents);
}

}  // namespace vexo::geometry
