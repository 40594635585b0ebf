// Drawing on a bitmap with GDI, straight into its storage. For Windows only.
#pragma once

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// A memory DC that shows the bitmap and is clipped to its region. Null for depths that a DIB cannot have, for gray
// samples, tiles and a caller's buffer, and on failure.
//
// To make it the bitmap may be expanded, moved out of a global block, turned to PERSP_BOTTOM_LEFT and, at 24 bits,
// brought to PIXORDER_BGR, and it stays so. While the DC lives the bitmap's storage must stay as it is. GDI batches its
// drawing: call GdiFlush before reading pixels meanwhile.
HDC WINAPI imgCreateBitmapDC(BitmapDesc* bitmap);

BOOL WINAPI imgDeleteBitmapDC(HDC dc);

}  // namespace vexo
