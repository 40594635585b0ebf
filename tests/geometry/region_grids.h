// A region as a grid of 0 and 1, one for each pixel: the naive model that run lists are compared with.
#pragma once

#include <vector>

#include "geometry/scene.h"
#include "kernel/descriptor/region.h"

namespace vexo::test {

// Runs of several pixels, and some empty rows.
Grid randomGrid(int width, int height, uint32_t seed);

// Gives the bitmap the grid as a region, in the caller's coordinates of the transform.
int32_t setGrid(BitmapDesc& bitmap, const Grid& grid, uint32_t mode = RGNMODE_SET,
                const RegionTransform* transform = nullptr);

// Reads the record itself, and fails the test unless its runs are sorted, apart and tightly bounded.
Grid gridOf(const BitmapDesc& bitmap);

std::vector<int> sidesOf(const RECT& rect);
std::vector<int> boundsOf(const BitmapDesc& bitmap, const RegionTransform* transform = nullptr);

}  // namespace vexo::test
