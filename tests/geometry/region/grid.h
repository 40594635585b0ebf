// A region as one boolean for each pixel: the naive model that run lists are compared with.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include "kernel/bitmap/region.h"

namespace vexo::test {

struct Grid {
  Grid(int gridWidth, int gridHeight, const std::function<bool(int x, int y)>& isSet);

  // False outside.
  bool operator()(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height && cells[y * width + x]; }
  bool operator==(const Grid&) const = default;

  int width;
  int height;
  std::vector<char> cells;
};

std::ostream& operator<<(std::ostream& stream, const Grid& grid);

// Runs of several pixels, and some empty rows.
Grid randomGrid(int width, int height, uint32_t seed);

// Gives the bitmap the grid as a region, in the caller's coordinates of the transform.
int32_t setGrid(BitmapDesc& bitmap, const Grid& grid, uint32_t mode = RGNMODE_SET,
                const RegionTransform* transform = nullptr);

// Reads the record itself, and fails the test unless its runs are sorted, apart and tightly bounded.
Grid gridOf(const BitmapDesc& bitmap);

// The picture that data stored in a perspective show.
Grid asShown(const Grid& stored, uint32_t perspective);

std::vector<int> sidesOf(const RECT& rect);
std::vector<int> boundsOf(const BitmapDesc& bitmap, const RegionTransform* transform = nullptr);

}  // namespace vexo::test
