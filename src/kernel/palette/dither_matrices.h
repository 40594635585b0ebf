// The thresholds of ordered dithering, by row and column.
#pragma once

#include <cstdint>

namespace vexo {

inline constexpr uint32_t kDitherMatrixSide = 8;
using DitherMatrix = uint8_t[kDitherMatrixSide][kDitherMatrixSide];

// Not quite the textbook matrix: 232 stands twice and 252 is absent.
inline constexpr DitherMatrix kDispersedMatrix = {
    {0, 128, 32, 160, 8, 136, 40, 168},   {192, 64, 224, 96, 200, 72, 232, 104},
    {48, 176, 16, 144, 56, 184, 24, 152}, {236, 112, 208, 80, 244, 120, 216, 88},
    {12, 140, 44, 172, 4, 132, 36, 164},  {204, 76, 232, 108, 196, 68, 228, 100},
    {60, 188, 28, 156, 52, 180, 20, 148}, {248, 124, 220, 92, 240, 116, 212, 84},
};

inline constexpr DitherMatrix kClusteredMatrix = {
    {112, 40, 72, 104, 144, 176, 208, 136}, {88, 8, 16, 48, 192, 232, 240, 168},
    {56, 24, 0, 80, 160, 224, 248, 200},    {96, 64, 32, 120, 128, 216, 184, 152},
    {148, 180, 212, 140, 116, 44, 76, 108}, {196, 236, 244, 172, 92, 12, 20, 52},
    {164, 228, 252, 204, 60, 28, 4, 84},    {132, 220, 188, 156, 100, 68, 36, 124},
};

}  // namespace vexo
