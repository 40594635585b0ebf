#include "kernel/base/temp_files.h"

#include "kernel/base/thread_settings.h"
#include "platform/result.h"
#include "platform/text.h"

namespace vexo {
namespace {

constexpr char kTempPrefix[] = "ZV";

}  // namespace

bool seekFileTo(FileHandle file, int64_t position) {
  return position >= 0 && platform::seekFile(file, position, platform::Origin::begin) == position;
}

int32_t WINAPI imgSetTempDirectory(const char* path) {
  Path directory;
  if (!path || !copyText(directory, path) || !platform::isDirectory(path)) return ERR_INVALID_PARAMETER;
  threadSettings().tempDirectory = directory;
  return SUCCESS;
}

int32_t WINAPI imgGetTempDirectory(char* buffer, uint32_t size) {
  if (!buffer) return ERR_INVALID_PARAMETER;
  copyText({buffer, size}, textOf(threadSettings().tempDirectory));
  return SUCCESS;
}

int32_t WINAPI imgGetTempFileName(char* buffer) {
  if (!buffer) return ERR_INVALID_PARAMETER;
  const auto name = platform::createUniqueFile(threadSettings().tempDirectory.data(), kTempPrefix);
  copyText({buffer, MAX_PATH}, name ? textOf(*name) : "");
  return name ? 0 : ERR_TEMP_FILE;
}

FileHandle WINAPI imgCreateScratchFile(const char* name, uint32_t flags) {
  if (!name) return INVALID_FILE;
  const bool readOnly = flags & SCRATCH_READ_ONLY;
  return platform::openFile(name, {.access = readOnly ? platform::Access::read : platform::Access::readWrite,
                                   .sharing = platform::Sharing::readWrite,
                                   .disposition = platform::Disposition::createAlways,
                                   .deleteOnClose = (flags & SCRATCH_DELETE_ON_CLOSE) != 0,
                                   .readOnlyAttribute = readOnly,
                                   .hiddenAttribute = (flags & SCRATCH_HIDDEN) != 0,
                                   .systemAttribute = (flags & SCRATCH_SYSTEM) != 0});
}

FileHandle WINAPI imgCreateTempFile(uint32_t size) {
  Path name;
  if (imgGetTempFileName(name.data()) != 0) return INVALID_FILE;
  platform::File file(imgCreateScratchFile(name.data(), SCRATCH_DELETE_ON_CLOSE));
  if (!file) {
    imgDeleteFile(name.data());
    return INVALID_FILE;
  }
  // Writing the last byte finds out now whether the disk has the room.
  constexpr uint8_t kZero = 0;
  const bool sized = size == 0 || (seekFileTo(file.get(), size - 1) && platform::writeFile(file.get(), &kZero, 1) == 1);
  return sized ? file.release() : INVALID_FILE;
}

int32_t WINAPI imgDeleteFile(const char* name) { return name && platform::deleteFile(name) ? 0 : -1; }

int32_t WINAPI imgSetFileSize(FileHandle file, int64_t size) {
  return seekFileTo(file, size) && platform::setEndOfFile(file) ? 0 : -1;
}

}  // namespace vexo
