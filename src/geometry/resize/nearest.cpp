/*
 * Fills each target row from a single source row, without blending. Rows are read, scaled in width
 * and then written, and a source row that serves several target rows in succession is read and
 * scaled once.
 */
#include <vector>

#include "geometry/resize/methods.h"
#include "geometry/resize/nearest_rows.h"
#include "kernel/base/progress.h"
#include "kernel/pixels/rows.h"

namespace vexo::resize {

int32_t resampleNearest(const BitmapDesc& source, BitmapDesc& target) {
  RowReader reader(source);
  RowWriter writer(target);
  std::vector<uint8_t> scaled(target.bytesPerLine);
  int64_t scaledRow = -1;
  return Progress(target.height).run([&](uint32_t row) {
    // From 3 rows to 7 the source rows are 0, 0, 0, 1, 1, 2, 2, so three rows are scaled and seven
    // written.
    const int64_t sourceRow = int64_t{row} * source.height / target.height;
    if (sourceRow != scaledRow) {
      const uint8_t* pixels = reader.read(static_cast<uint32_t>(sourceRow));
      if (!pixels) return reader.error();
      geoScaleRowNearest(source.bitsPerPixel, target.bytesPerLine, 0, source.width / target.width, 0,
                         source.width % target.width, pixels, scaled.data(), target.width, target.width,
                         target.width >= source.width);
      scaledRow = sourceRow;
    }
    return writer.write(storedRow(source, target, row), scaled.data());
  });
}

}  // namespace vexo::resize
