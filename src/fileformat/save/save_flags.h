// The flags word of a save.
#pragma once

#include <cstdint>

namespace vexo {

// The low byte is the caller's and the engine's.
inline constexpr uint32_t SAVE_FIXED_PALETTE = 0x1;
inline constexpr uint32_t SAVE_OPTIMIZED_PALETTE = 0x2;
inline constexpr uint32_t SAVE_INTO_FILE = 0x4;
inline constexpr uint32_t SAVE_GRAY = 0x8;
inline constexpr uint32_t SAVE_CALLER_MASK = 0xFF;

// What fmtBeginSaveRows has decided to do with each row.
inline constexpr uint32_t SAVE_ROWS_DITHERED = 0x200;
inline constexpr uint32_t SAVE_ROWS_CONVERTED = 0x400;
inline constexpr uint32_t SAVE_ROWS_GRAY_8 = 0x800;

// What a filter may ask of it.
inline constexpr uint32_t SAVE_ROWS_BGR = 0x1000;
inline constexpr uint32_t SAVE_ROWS_GRAY_ORDER = 0x4000;
inline constexpr uint32_t SAVE_ROWS_KEEP_RANGE = 0x8000;  // gray samples are not stretched
inline constexpr uint32_t SAVE_ROWS_KEEP_WIDE_RGB = 1 << 22;

}  // namespace vexo
