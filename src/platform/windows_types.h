// The Windows types that the toolkit's records and signatures are made of. A native build gets their plain
// declarations, and no Windows function.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else

#define WINAPI
#define CALLBACK

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using COLORREF = DWORD;

using HANDLE = void*;
using HGLOBAL = HANDLE;
using HINSTANCE = struct OpaqueInstance*;
using HMODULE = HINSTANCE;
using HWND = struct OpaqueWindow*;
using HDC = struct OpaqueDeviceContext*;
using HBITMAP = struct OpaqueBitmap*;
using HPALETTE = struct OpaquePalette*;
using HRGN = struct OpaqueRegion*;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
inline constexpr int MAX_PATH = 260;

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;

struct POINT {
  LONG x, y;
};

struct RECT {
  LONG left, top, right, bottom;
};

struct RGNDATA;

struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

#endif

namespace vexo {

// A value that a caller registers with a callback and gets back in every call. It is wide enough for a pointer.
using UserData = uintptr_t;

// Records that hold pointers have a fixed size only in this ABI: static_assert(!kIs32Bit || sizeof(Record) == 164).
inline constexpr bool kIs32Bit = sizeof(void*) == 4;

// Lets portable code skip, with `if constexpr`, a call into a source file that only Windows builds have.
#ifdef _WIN32
inline constexpr bool kIsWindows = true;
#else
inline constexpr bool kIsWindows = false;
#endif

// The four characters as a little-endian word, the way video formats are named.
constexpr uint32_t fourCC(const char (&name)[5]) {
  uint32_t code = 0;
  for (int i = 3; i >= 0; --i) code = code << 8 | static_cast<uint8_t>(name[i]);
  return code;
}

}  // namespace vexo
