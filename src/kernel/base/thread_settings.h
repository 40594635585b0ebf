// The kernel's settings. Each thread gets its own record on first use, and only that thread touches it.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/base/file_io.h"
#include "platform/file.h"
#include "platform/windows_types.h"

namespace vexo {

// The storage that a caller asks for when allocating pixels.
enum MemoryKind : uint32_t {
  MEM_CONVENTIONAL = 0x0001,  // page-file memory, as far as the memory policy allows
  MEM_USER = 0x0002,          // a buffer that the caller attaches
  MEM_TILED = 0x0004,
  MEM_NO_TILED = 0x0008,
  MEM_DISK = 0x0080,
  MEM_NO_DISK = 0x0100,
  MEM_COMPRESSED = 0x0200,        // runs; for 1 bit only
  MEM_SUPER_COMPRESSED = 0x0400,  // bands; for 1 bit, and with loss for 24
};

enum DitherMethod : uint32_t {
  DITHER_NONE = 0,
  DITHER_FLOYD_STEINBERG = 1,
  DITHER_STUCKI = 2,
  DITHER_BURKES = 3,
  DITHER_SIERRA = 4,
  DITHER_STEVENSON_ARCE = 5,
  DITHER_JARVIS = 6,
  DITHER_ORDERED = 7,
  DITHER_CLUSTERED = 8,
  DITHER_LAST = DITHER_CLUSTERED,
};

struct InverseColorTable;

// Dots per inch of a bitmap that states none.
inline constexpr int32_t DEFAULT_RESOLUTION = 150;

// Any result but SUCCESS stops the operation, which then returns it.
using StatusCallback = int32_t(WINAPI*)(uint32_t percent, UserData);

// Any result but SUCCESS ends the hot key.
using HotKeyCallback = int32_t(WINAPI*)(uint32_t virtualKey, uint32_t modifiers, UserData);

struct ThreadSettings {
  InverseColorTable* userPalette = nullptr;  // the caller's, for depth changes to share
  FileCallbacks fileCallbacks;

  // What new bitmaps start with.
  uint32_t defaultDitherMethod = DITHER_ORDERED;
  int32_t defaultXResolution = DEFAULT_RESOLUTION;
  int32_t defaultYResolution = DEFAULT_RESOLUTION;
  uint32_t defaultMemoryKind = MEM_CONVENTIONAL;

  // The memory policy. A negative value is a percentage.
  int32_t maxConventional = INT32_MAX;  // the most bytes kept in page-file memory
  int32_t reserve = 0;                  // bytes kept free
  int32_t tileSize = 0;                 // below 1: 16 MiB
  int32_t tilesInMemory = -100;
  int32_t maxMappedTiles = 1;
  Path tempDirectory = platform::systemTempDirectory();

  StatusCallback statusCallback = nullptr;
  UserData statusUserData = 0;
  StatusCallback copyStatusCallback = nullptr;  // hears of bitmap copies
  UserData copyStatusUserData = 0;

  HWND hotKeyWindow = nullptr;
  uint32_t hotKeyVirtualKey = 0;
  uint32_t hotKeyModifiers = 0;
  HotKeyCallback hotKeyCallback = nullptr;
  UserData hotKeyUserData = 0;

  std::array<UserData, 2> auxiliaryWords{};  // kept for the caller
};

// The calling thread's record. Threads whose record cannot be created share one fallback record.
ThreadSettings& threadSettings();

// The same without the fallback: null when out of memory.
ThreadSettings* WINAPI imgGetThreadSettings();
BOOL WINAPI imgCreateThreadSettings();
void WINAPI imgDestroyThreadSettings(void* record);

// Takes over another thread's file callbacks and its defaults for new bitmaps.
void WINAPI imgCopyThreadSettings(const ThreadSettings* source);

// The module that holds the toolkit: the main module until the start-up call, imgSetModuleHandle, names another.
HINSTANCE toolkitModule();
void setToolkitModule(HINSTANCE module);

// The setters give the previous value.
int32_t WINAPI imgGetDefaultXResolution();
int32_t WINAPI imgSetDefaultXResolution(int32_t resolution);
int32_t WINAPI imgGetDefaultYResolution();
int32_t WINAPI imgSetDefaultYResolution(int32_t resolution);
InverseColorTable* WINAPI imgGetUserPalette();
InverseColorTable* WINAPI imgSetUserPalette(InverseColorTable* palette);

// The setters give a result code.
uint32_t WINAPI imgGetDefaultDitherMethod();
int32_t WINAPI imgSetDefaultDitherMethod(uint32_t method);
int32_t WINAPI imgSetAuxiliaryWords(UserData first, UserData second);

// Every pointer to a result may be null.
StatusCallback WINAPI imgGetStatusCallback(UserData* userData);
void WINAPI imgSetStatusCallback(StatusCallback callback, UserData userData, StatusCallback* old,
                                 UserData* oldUserData);
StatusCallback WINAPI imgGetCopyStatusCallback(UserData* userData);
void WINAPI imgSetCopyStatusCallback(StatusCallback callback, UserData userData, StatusCallback* old,
                                     UserData* oldUserData);

}  // namespace vexo
