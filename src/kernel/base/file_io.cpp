#include "kernel/base/file_io.h"

#include <utility>

#include "kernel/base/thread_settings.h"

namespace vexo {
namespace {

using platform::Access;
using platform::Disposition;
using platform::Origin;
using platform::Sharing;

FileCallbacks& installed() { return threadSettings().fileCallbacks; }

Access accessOf(uint32_t openFlags) {
  switch (openFlags & OPEN_ACCESS_MASK) {
    case OPEN_READ: return Access::read;
    case OPEN_WRITE: return Access::write;
    default: return Access::readWrite;
  }
}

Disposition dispositionOf(uint32_t openFlags) {
  if (openFlags & OPEN_CREATE) return Disposition::createAlways;
  return openFlags & OPEN_TRUNCATE ? Disposition::truncateExisting : Disposition::openExisting;
}

Sharing sharingOf(uint32_t permission) {
  if (!(permission & PERMIT_READ)) return Sharing::none;
  return permission & PERMIT_WRITE ? Sharing::readWrite : Sharing::read;
}

Origin originOf(uint32_t origin) {
  switch (origin) {
    case ORIGIN_BEGIN: return Origin::begin;
    case ORIGIN_CURRENT: return Origin::current;
    default: return Origin::end;
  }
}

int32_t narrowed(int64_t result) { return std::in_range<int32_t>(result) ? static_cast<int32_t>(result) : -1; }

template <class Callback>
void exchangeCallback(Callback& current, Callback* offered) {
  if (offered) *offered = std::exchange(current, *offered ? *offered : current);
}

void exchangeUserData(UserData& current, UserData* offered) {
  if (offered) std::swap(current, *offered);
}

}  // namespace

FileHandle WINAPI imgDefaultOpen(const char* name, uint32_t openFlags, uint32_t permission, UserData) {
  if (!name) return INVALID_FILE;
  return platform::openFile(name, {accessOf(openFlags), sharingOf(permission), dispositionOf(openFlags)});
}

int32_t WINAPI imgDefaultRead(FileHandle file, void* buffer, uint32_t bytes, UserData) {
  return buffer ? narrowed(platform::readFile(file, buffer, bytes)) : -1;
}

int32_t WINAPI imgDefaultWrite(FileHandle file, const void* buffer, uint32_t bytes, UserData) {
  if (bytes == 0) return platform::setEndOfFile(file) ? 0 : -1;
  return buffer ? narrowed(platform::writeFile(file, buffer, bytes)) : -1;
}

int32_t WINAPI imgDefaultSeek(FileHandle file, int32_t offset, uint32_t origin, UserData) {
  return narrowed(platform::seekFile(file, offset, originOf(origin)));
}

int32_t WINAPI imgDefaultClose(FileHandle file, UserData) { return platform::closeFile(file) ? 0 : -1; }

FileHandle WINAPI imgOpenFile(const char* name, uint32_t openFlags, uint32_t permission) {
  const FileCallbacks& callbacks = installed();
  return callbacks.openCallback(name, openFlags, permission, callbacks.openUserData);
}

int32_t WINAPI imgReadFile(FileHandle file, void* buffer, uint32_t bytes) {
  const FileCallbacks& callbacks = installed();
  return callbacks.readCallback(file, buffer, bytes, callbacks.readUserData);
}

int32_t WINAPI imgWriteFile(FileHandle file, const void* buffer, uint32_t bytes) {
  const FileCallbacks& callbacks = installed();
  return callbacks.writeCallback(file, buffer, bytes, callbacks.writeUserData);
}

int32_t WINAPI imgSeekFile(FileHandle file, int32_t offset, uint32_t origin) {
  const FileCallbacks& callbacks = installed();
  return callbacks.seekCallback(file, offset, origin, callbacks.seekUserData);
}

int32_t WINAPI imgCloseFile(FileHandle file) {
  const FileCallbacks& callbacks = installed();
  return callbacks.closeCallback(file, callbacks.closeUserData);
}

int64_t WINAPI imgSeekFile64(FileHandle file, int64_t offset, uint32_t origin) {
  if (installed().seekCallback == imgDefaultSeek) return platform::seekFile(file, offset, originOf(origin));
  return std::in_range<int32_t>(offset) ? imgSeekFile(file, static_cast<int32_t>(offset), origin) : -1;
}

void WINAPI imgSetFileCallbacks(OpenCallback open, ReadCallback read, WriteCallback write, SeekCallback seek,
                                CloseCallback close, UserData userData) {
  FileCallbacks& callbacks = installed();
  callbacks = {open ? open : imgDefaultOpen, read ? read : imgDefaultRead, write ? write : imgDefaultWrite,
               seek ? seek : imgDefaultSeek, close ? close : imgDefaultClose};
  callbacks.setUserData(userData);
}

ThreadSettings* WINAPI imgExchangeFileCallbacks(OpenCallback* open, ReadCallback* read, WriteCallback* write,
                                                SeekCallback* seek, CloseCallback* close, UserData* openData,
                                                UserData* readData, UserData* writeData, UserData* seekData,
                                                UserData* closeData) {
  ThreadSettings* record = &threadSettings();
  imgExchangeRecordFileCallbacks(record, open, read, write, seek, close, openData, readData, writeData, seekData,
                                 closeData);
  return record;
}

void WINAPI imgExchangeRecordFileCallbacks(ThreadSettings* record, OpenCallback* open, ReadCallback* read,
                                           WriteCallback* write, SeekCallback* seek, CloseCallback* close,
                                           UserData* openData, UserData* readData, UserData* writeData,
                                           UserData* seekData, UserData* closeData) {
  if (!record) return;
  FileCallbacks& current = record->fileCallbacks;
  exchangeCallback(current.openCallback, open);
  exchangeCallback(current.readCallback, read);
  exchangeCallback(current.writeCallback, write);
  exchangeCallback(current.seekCallback, seek);
  exchangeCallback(current.closeCallback, close);
  exchangeUserData(current.openUserData, openData);
  exchangeUserData(current.readUserData, readData);
  exchangeUserData(current.writeUserData, writeData);
  exchangeUserData(current.seekUserData, seekData);
  exchangeUserData(current.closeUserData, closeData);
}

void WINAPI imgGetFileCallbackData(UserData* openData, UserData* readData, UserData* writeData, UserData* seekData,
                                   UserData* closeData) {
  const FileCallbacks& callbacks = installed();
  if (openData) *openData = callbacks.openUserData;
  if (readData) *readData = callbacks.readUserData;
  if (writeData) *writeData = callbacks.writeUserData;
  if (seekData) *seekData = callbacks.seekUserData;
  if (closeData) *closeData = callbacks.closeUserData;
}

void swapFileCallbacks(FileCallbacks& callbacks) { std::swap(installed(), callbacks); }

}  // namespace vexo
