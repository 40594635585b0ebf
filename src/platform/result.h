// The toolkit's result codes. Their values are part of the interface.
//
// Row, pixel and file functions return a count in place of SUCCESS, and an operation stopped by a status callback
// returns whatever the callback did. Treat everything but SUCCESS (or the count expected) as a failure.
#pragma once

#include <cstdint>

namespace vexo {

inline constexpr int32_t SUCCESS = 1;

// Arguments and memory
inline constexpr int32_t ERR_NO_MEMORY = -1;         // also a failed GDI object, mapping or file callback
inline constexpr int32_t ERR_NOT_ALLOCATED = -2;     // the bitmap has no pixels
inline constexpr int32_t ERR_NOT_CONVENTIONAL = -3;  // the bitmap cannot be given flat memory
inline constexpr int32_t ERR_ZERO_SIZE = -11;
inline constexpr int32_t ERR_INVALID_PARAMETER = -13;
inline constexpr int32_t ERR_INVALID_BITS = -27;
inline constexpr int32_t ERR_OUTSIDE_IMAGE = -28;
inline constexpr int32_t ERR_HOOK_NOT_SET = -30;
inline constexpr int32_t ERR_STRUCT_SIZE = -789;  // a record's size field is not its size
inline constexpr int32_t ERR_NULL_BITMAP = -814;
inline constexpr int32_t ERR_NO_OVERLAY = -815;
inline constexpr int32_t ERR_OVERLAY_BIT_POSITION = -816;
inline constexpr int32_t ERR_SIGNED_DATA = -1360;

// Files and file formats
inline constexpr int32_t ERR_FILE_SEEK = -4;
inline constexpr int32_t ERR_FILE_WRITE = -5;  // also output that does not fit its buffer
inline constexpr int32_t ERR_FILE_READ = -7;   // also input that ran out
inline constexpr int32_t ERR_INVALID_FORMAT = -9;
inline constexpr int32_t ERR_FILE_OPEN = -10;
inline constexpr int32_t ERR_FILE_NOT_LOADABLE = -14;
inline constexpr int32_t ERR_UNSUPPORTED_FORMAT = -16;
inline constexpr int32_t ERR_STAMP_UNSUPPORTED = -65;
inline constexpr int32_t ERR_INVALID_STAMP = -141;
inline constexpr int32_t ERR_BUFFER_FULL = -290;  // a memory file must grow and may not
inline constexpr int32_t ERR_TEMP_FILE = -295;
inline constexpr int32_t ERR_INFO_DONE = -310;
inline constexpr int32_t ERR_NO_TAGS = -351;
inline constexpr int32_t ERR_MARKER_TOO_LONG = -808;
inline constexpr int32_t ERR_MARKER_NOT_FOUND = -811;

// The global hot key
inline constexpr int32_t ERR_HOTKEY_CLEAR = -312;
inline constexpr int32_t ERR_HOTKEY_WINDOW = -313;

// Codecs that are bound by name
inline constexpr int32_t ERR_CMP_CODEC_MISSING = -356;
inline constexpr int32_t ERR_FAX_CODEC_MISSING = -357;
inline constexpr int32_t ERR_J2K_CODEC_MISSING = -541;

// JPEG and CMP
inline constexpr int32_t ERR_BAD_QUALITY = -21;
inline constexpr int32_t ERR_CODEC_STARTED = -31;
inline constexpr int32_t ERR_TABLE_CLASS = -32;
inline constexpr int32_t ERR_NO_BUFFER_SPACE = -34;
inline constexpr int32_t ERR_QUALITY_FACTOR = -36;
inline constexpr int32_t ERR_BAD_SCAN_DATA = -37;
inline constexpr int32_t ERR_CODEC_FORMAT = -38;
inline constexpr int32_t ERR_COLOUR_FORMAT_RANGE = -40;
inline constexpr int32_t ERR_BAD_PIXEL_FORMAT = -41;
inline constexpr int32_t ERR_BAD_DIMENSIONS = -44;
inline constexpr int32_t ERR_PARTIAL_WIDTH = -45;
inline constexpr int32_t ERR_AREA_LIMIT = -46;
inline constexpr int32_t ERR_BAD_SAMPLING = -48;
inline constexpr int32_t ERR_BAD_DQT = -49;
inline constexpr int32_t ERR_NO_HUFFMAN_TABLE = -50;
inline constexpr int32_t ERR_NO_AC_TABLE = -51;
inline constexpr int32_t ERR_NO_MORE_INPUT = -52;
inline constexpr int32_t ERR_NO_STREAM_CALLBACK = -53;
inline constexpr int32_t ERR_TOO_MANY_DC_TABLES = -54;
inline constexpr int32_t ERR_TOO_MANY_AC_TABLES = -55;
inline constexpr int32_t ERR_COLOUR_FORMAT = -58;
inline constexpr int32_t ERR_BAD_WINDOW_REQUEST = -59;
inline constexpr int32_t ERR_HUFFMAN_TABLE = -62;
inline constexpr int32_t ERR_RESYNC_NEEDED = -806;  // damaged data in a stream with restart markers

// JPEG 2000
inline constexpr int32_t ERR_J2K_INTERNAL = -533;
inline constexpr int32_t ERR_J2K_NO_SOC = -534;
inline constexpr int32_t ERR_J2K_OPTIONS = -536;
inline constexpr int32_t ERR_J2K_TILE_SIZE = -538;
inline constexpr int32_t ERR_J2K_MARKER = -539;
inline constexpr int32_t ERR_J2K_BITS = -540;

}  // namespace vexo
