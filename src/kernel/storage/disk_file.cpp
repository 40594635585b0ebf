// Rows in one temporary file, which vanishes when it is closed.
#include "kernel/base/temp_files.h"
#include "kernel/storage/storage.h"

namespace vexo::storage {
namespace {

FileHandle fileOf(const BitmapDesc& bitmap) { return reinterpret_cast<FileHandle>(bitmap.storageHandle); }

// Turns a status into what this kind's reads and writes return: the byte count on success, the
// error code otherwise.
int32_t counted(int32_t code, size_t bytes) { return code == SUCCESS ? static_cast<int32_t>(bytes) : code; }

int32_t readDisk(const BitmapDesc& bitmap, uint32_t offset, std::span<uint8_t> bytes) {
  return counted(readFileAt(fileOf(bitmap), offset, bytes), bytes.size());
}

int32_t writeDisk(BitmapDesc& bitmap, uint32_t offset, std::span<const uint8_t> bytes) {
  return counted(writeFileAt(fileOf(bitmap), offset, bytes), bytes.size());
}

// The file is resized before the descriptor changes, so a refusal leaves the old height in force.
int32_t setDiskHeight(BitmapDesc& bitmap, int32_t height) {
  if (imgSetFileSize(fileOf(bitmap), flatSize(bitmap, height)) != 0) return ERR_NO_MEMORY;
  adoptHeight(bitmap, height);
  return SUCCESS;
}

void releaseDisk(BitmapDesc& bitmap) { platform::closeFile(fileOf(bitmap)); }

}  // namespace

const Kind kDiskFile{readDisk, writeDisk, setDiskHeight, releaseDisk};

// A read that comes back shorter than asked, as at the end of the file, counts as a failure.
int32_t readFileAt(FileHandle file, uint32_t offset, std::span<uint8_t> bytes) {
  if (!seekFileTo(file, offset)) return ERR_FILE_SEEK;
  const auto count = static_cast<uint32_t>(bytes.size());
  return platform::readFile(file, bytes.data(), count) == count ? SUCCESS : ERR_FILE_READ;
}

int32_t writeFileAt(FileHandle file, uint32_t offset, std::span<const uint8_t> bytes) {
  if (!seekFileTo(file, offset)) return ERR_FILE_SEEK;
  const auto count = static_cast<uint32_t>(bytes.size());
  return platform::writeFile(file, bytes.data(), count) == count ? SUCCESS : ERR_FILE_WRITE;
}

// The descriptor is touched after the last step that can fail. Until then the local File owns the
// handle and closes it on an early return.
int32_t allocateDiskFile(BitmapDesc& bitmap) {
  platform::File file(imgCreateTempFile(bitmap.dataSize));
  if (!file) return ERR_NO_MEMORY;
  constexpr uint8_t kByteAfterRows[1] = {};
  // One byte just past the rows stretches the file over all of them, so a row can be read before
  // it was ever written: 1000 bytes of rows need a file of at least 1001.
  const int32_t code = writeFileAt(file.get(), bitmap.dataSize, kByteAfterRows);
  if (code != SUCCESS) return code == ERR_FILE_SEEK ? ERR_NO_MEMORY : code;
  bitmap.storageHandle = reinterpret_cast<HANDLE>(file.release());
  bitmap.flags |= BMF_ALLOCATED | BMF_DISK;
  return SUCCESS;
}

}  // namespace vexo::storage
