// A file that is open for reading through the thread's file callbacks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "kernel/base/file_io.h"

namespace vexo::fileformat {

class ReadHandle {
 public:
  ReadHandle() = default;
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
  ~ReadHandle() { close(); }

  bool open(const char* name) {
    close();
    handle_ = imgOpenFile(name, OPEN_READ | OPEN_BINARY, PERMIT_READ);
    return isOpen();
  }

  void close() {
    if (isOpen()) imgCloseFile(std::exchange(handle_, INVALID_FILE));
  }

  bool isOpen() const { return handle_ >= 0; }
  FileHandle get() const { return handle_; }

  // It moves the position to the end. A size that 32 bits cannot express is given as the largest that they can.
  uint32_t size() const {
    return static_cast<uint32_t>(std::clamp<int64_t>(imgSeekFile64(handle_, 0, ORIGIN_END), 0, UINT32_MAX));
  }

 private:
  FileHandle handle_ = INVALID_FILE;
};

}  // namespace vexo::fileformat
