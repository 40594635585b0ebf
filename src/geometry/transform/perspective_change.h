// Reordering a bitmap's pixels into another view perspective. The picture as shown stays the same, so the region moves
// with the stored pixels and the overlays stay. Nothing is reported to the status callback.
#pragma once

#include <cstdint>

#include "kernel/descriptor/descriptor.h"

namespace vexo {

// In place with a null destination or the source itself; otherwise into a copy that shares nothing.
int32_t WINAPI geoConvertPerspective(BitmapDesc* destination, BitmapDesc* source, uint32_t structSize,
                                     uint32_t perspective);

// The same, into a clone that has of its own what the flags say: give it back with geoReleaseBitmapParts. A region that
// it shares stays in the source's layout.
int32_t WINAPI geoChangePerspective(BitmapDesc* destination, BitmapDesc* source, uint32_t structSize,
                                    uint32_t perspective, uint32_t cloneFlags);

}  // namespace vexo
