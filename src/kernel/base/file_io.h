// File access through the calling thread's five callbacks, which a caller can replace to redirect it.
#pragma once

#include <cstdint>

#include "platform/file.h"
#include "platform/windows_types.h"

namespace vexo {

struct ThreadSettings;

// Open flags
inline constexpr uint32_t OPEN_READ = 0x0000;
inline constexpr uint32_t OPEN_WRITE = 0x0001;
inline constexpr uint32_t OPEN_READ_WRITE = 0x0002;
inline constexpr uint32_t OPEN_ACCESS_MASK = 0x0003;
inline constexpr uint32_t OPEN_CREATE = 0x0100;  // replaces an existing file
inline constexpr uint32_t OPEN_TRUNCATE = 0x0200;
// Hints for a caller's own callbacks. The default ones ignore them.
inline constexpr uint32_t OPEN_RANDOM = 0x0010;
inline constexpr uint32_t OPEN_TEMPORARY = 0x0040;
inline constexpr uint32_t OPEN_BINARY = 0x8000;

// Permissions. Others may read a file opened with PERMIT_READ, and also write one opened with both.
inline constexpr uint32_t PERMIT_WRITE = 0x0080;
inline constexpr uint32_t PERMIT_READ = 0x0100;

// Seek origins
inline constexpr uint32_t ORIGIN_BEGIN = 0;
inline constexpr uint32_t ORIGIN_CURRENT = 1;
inline constexpr uint32_t ORIGIN_END = 2;

// Each gives -1 for a failure. A write of no bytes ends the file at the current position.
using OpenCallback = FileHandle(WINAPI*)(const char* name, uint32_t openFlags, uint32_t permission, UserData);
using ReadCallback = int32_t(WINAPI*)(FileHandle file, void* buffer, uint32_t bytes, UserData);
using WriteCallback = int32_t(WINAPI*)(FileHandle file, const void* buffer, uint32_t bytes, UserData);
using SeekCallback = int32_t(WINAPI*)(FileHandle file, int32_t offset, uint32_t origin, UserData);
using CloseCallback = int32_t(WINAPI*)(FileHandle file, UserData);

FileHandle WINAPI imgDefaultOpen(const char* name, uint32_t openFlags, uint32_t permission, UserData);
int32_t WINAPI imgDefaultRead(FileHandle file, void* buffer, uint32_t bytes, UserData);
int32_t WINAPI imgDefaultWrite(FileHandle file, const void* buffer, uint32_t bytes, UserData);
int32_t WINAPI imgDefaultSeek(FileHandle file, int32_t offset, uint32_t origin, UserData);
int32_t WINAPI imgDefaultClose(FileHandle file, UserData);

struct FileCallbacks {
  OpenCallback openCallback = imgDefaultOpen;
  ReadCallback readCallback = imgDefaultRead;
  WriteCallback writeCallback = imgDefaultWrite;
  SeekCallback seekCallback = imgDefaultSeek;
  CloseCallback closeCallback = imgDefaultClose;
  UserData openUserData = 0;
  UserData readUserData = 0;
  UserData writeUserData = 0;
  UserData seekUserData = 0;
  UserData closeUserData = 0;

  void setUserData(UserData data) { openUserData = readUserData = writeUserData = seekUserData = closeUserData = data; }
};

FileHandle WINAPI imgOpenFile(const char* name, uint32_t openFlags, uint32_t permission);
int32_t WINAPI imgReadFile(FileHandle file, void* buffer, uint32_t bytes);
int32_t WINAPI imgWriteFile(FileHandle file, const void* buffer, uint32_t bytes);
int32_t WINAPI imgSeekFile(FileHandle file, int32_t offset, uint32_t origin);
int32_t WINAPI imgCloseFile(FileHandle file);

// Reaches past 2 GiB while the default seek callback is installed. With any other it has that callback's range.
int64_t WINAPI imgSeekFile64(FileHandle file, int64_t offset, uint32_t origin);

// A null callback installs the default of its kind.
void WINAPI imgSetFileCallbacks(OpenCallback open, ReadCallback read, WriteCallback write, SeekCallback seek,
                                CloseCallback close, UserData userData);

// Swaps what each non-null pointer holds with the thread's. One that holds a null callback only receives.
ThreadSettings* WINAPI imgExchangeFileCallbacks(OpenCallback* open, ReadCallback* read, WriteCallback* write,
                                                SeekCallback* seek, CloseCallback* close, UserData* openData,
                                                UserData* readData, UserData* writeData, UserData* seekData,
                                                UserData* closeData);
void WINAPI imgExchangeRecordFileCallbacks(ThreadSettings* record, OpenCallback* open, ReadCallback* read,
                                           WriteCallback* write, SeekCallback* seek, CloseCallback* close,
                                           UserData* openData, UserData* readData, UserData* writeData,
                                           UserData* seekData, UserData* closeData);

void WINAPI imgGetFileCallbackData(UserData* openData, UserData* readData, UserData* writeData, UserData* seekData,
                                   UserData* closeData);

// Swaps a whole set with the thread's. A second call puts both back.
void swapFileCallbacks(FileCallbacks& callbacks);

}  // namespace vexo
