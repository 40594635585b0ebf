// The pictures that a save makes of a bitmap: a fax page, and a stamp. Nothing is reported to the status callback.
#pragma once

#include <cstdint>

#include "fileformat/state/options.h"
#include "kernel/bitmap/clone.h"

namespace vexo {

// A white 1-bit page of 1728 columns at 204 x 196 dots per inch, with the picture at its true size, or as large as
// fits, centred at the top. The destination may be the source. A failure changes neither.
int32_t WINAPI fmtMakeFaxPage(BitmapDesc* source, BitmapDesc* destination);

namespace fileformat {

// A top-left picture of the options' stamp size, black around what it shows. It stays empty for a format without one.
int32_t makeStamp(BitmapDesc& bitmap, int32_t format, int32_t saveBits, const SaveOptions& options, OwnedBitmap& stamp);

}  // namespace fileformat
}  // namespace vexo
