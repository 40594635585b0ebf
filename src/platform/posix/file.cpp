#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace vexo::platform {
namespace {

int native(FileHandle file) { return static_cast<int>(file); }

}  // namespace

FileHandle openFile(const char* name, const OpenOptions& options) {
  constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
  constexpr int kDisposition[] = {0, O_TRUNC, O_CREAT | O_TRUNC, O_CREAT};
  constexpr mode_t kReadWriteForAll = 0666;
  if (isDirectory(name)) return INVALID_FILE;
  const int flags = kAccess[static_cast<int>(options.access)] | kDisposition[static_cast<int>(options.disposition)];
  const int file = open(name, flags | O_CLOEXEC, kReadWriteForAll);
  if (file >= 0 && options.deleteOnClose) unlink(name);
  return file;
}

bool closeFile(FileHandle file) { return close(native(file)) == 0; }

int64_t readFile(FileHandle file, void* buffer, uint32_t bytes) { return read(native(file), buffer, bytes); }

int64_t writeFile(FileHandle file, const void* buffer, uint32_t bytes) { return write(native(file), buffer, bytes); }

int64_t seekFile(FileHandle file, int64_t offset, Origin origin) {
  constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  return lseek(native(file), offset, kWhence[static_cast<int>(origin)]);
}

int64_t fileSize(FileHandle file) {
  struct stat status {};
  return fstat(native(file), &status) == 0 ? status.st_size : -1;
}

bool flushFile(FileHandle file) { return fsync(native(file)) == 0; }

bool setEndOfFile(FileHandle file) { return ftruncate(native(file), seekFile(file, 0, Origin::current)) == 0; }

bool deleteFile(const char* name) { return unlink(name) == 0; }

bool isDirectory(const char* name) {
  struct stat status {};
  return stat(name, &status) == 0 && S_ISDIR(status.st_mode);
}

bool replaceFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

std::optional<Path> directoryOf(const char* name) {
  const std::string_view whole = name;
  const size_t slash = whole.rfind('/');
  Path directory{};
  if (!copyText(directory, slash == whole.npos ? "." : whole.substr(0, slash + 1))) return std::nullopt;
  return directory;
}

std::optional<FileIdentity> fileIdentity(const char* name) {
  struct stat status {};
  if (stat(name, &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

// Nothing keeps others from the name between the test and the deletion here.
bool deleteIfEmpty(const char* name, const FileIdentity& identity) {
  struct stat status {};
  if (stat(name, &status) != 0 || FileIdentity{status.st_dev, status.st_ino} != identity) return false;
  return status.st_size == 0 && unlink(name) == 0;
}

Path systemTempDirectory() {
  const char* chosen = std::getenv("TMPDIR");
  Path directory{};
  copyText(directory, chosen ? chosen : "/tmp");
  return directory;
}

std::optional<Path> createUniqueFile(const char* directory, const char* prefix) {
  Path name{};
  if (std::snprintf(name.data(), name.size(), "%s/%.3sXXXXXX", directory, prefix) >= MAX_PATH) return std::nullopt;
  if (!File(mkstemp(name.data()))) return std::nullopt;
  return name;
}

}  // namespace vexo::platform
