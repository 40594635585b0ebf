// The library's byte stream: a named file, a temporary file or a block of memory, with 64-bit positions.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/base/file_io.h"
#include "platform/file.h"

namespace vexo {

inline constexpr uint16_t DCM_STREAM_CREATE = 0x0001;  // replaces an existing file
inline constexpr uint16_t DCM_STREAM_READ = 0x0002;
inline constexpr uint16_t DCM_STREAM_WRITE = 0x0004;
inline constexpr uint16_t DCM_STREAM_TEMPORARY = 0x0008;  // with CREATE: the name is a directory, or null
inline constexpr uint16_t DCM_STREAM_MEMORY = 0x0010;
inline constexpr uint16_t DCM_STREAM_REDIRECTED = 0x0020;  // through the calling thread's file callbacks
inline constexpr uint16_t DCM_STREAM_AUTO_CLOSE = 0x0040;  // without it, only Close(TRUE) closes
inline constexpr uint16_t DCM_STREAM_DELETE_ON_CLOSE = 0x0080;

class DicomStream {
 public:
  DicomStream() = default;
  DicomStream(const DicomStream&) = delete;
  DicomStream& operator=(const DicomStream&) = delete;
  ~DicomStream() { Close(ownsBlock_); }

  BOOL Open(const char* name, uint16_t mode);

  // Adopts an open file, or for a memory stream the address of a global block, which it may resize.
  void Attach(intptr_t handleOrPointer, uint16_t mode, std::optional<uint64_t> size = std::nullopt);

  // FALSE when the system reports a failure, which can mean that written bytes are lost. Without force and
  // DCM_STREAM_AUTO_CLOSE it does nothing, though a block that the stream grew itself still goes when the stream is
  // opened again or destroyed, as nobody else can reach it.
  BOOL Close(BOOL force);

  // TRUE only for the whole length. A write of no bytes ends the stream at the position.
  BOOL Read(void* buffer, uint32_t length);
  BOOL Write(const void* buffer, uint32_t length);

  // The origin is one of the ORIGIN_ constants.
  BOOL Seek(int64_t offset, uint16_t origin);
  uint64_t Tell() const { return position_; }

  bool seekTo(uint64_t position);
  bool readAt(uint64_t position, void* buffer, uint32_t length) { return seekTo(position) && Read(buffer, length); }

  bool isOpen() const { return open_; }
  uint64_t size() const { return size_; }
  uint64_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }
  uint16_t mode() const { return mode_; }
  const char* name() const { return name_.data(); }  // as given to Open
  const char* path() const { return generatedName_[0] != 0 ? generatedName_.data() : name(); }
  FileHandle handle() const { return handle_; }

  // False only when creating the named file is sure to leave this stream's bytes alone.
  bool mayBeFile(const char* name) const;
  // Whether the calling thread's file callbacks take a name for that of a file, as the system does.
  static bool namesMeanFiles();

 private:
  bool has(uint16_t modeBit) const { return (mode_ & modeBit) != 0; }
  void startOver(uint16_t mode);
  int64_t seekFile(int64_t offset, uint32_t origin);
  bool measureFile();
  uint32_t readFile(uint8_t* buffer, uint32_t length);
  uint32_t writeFile(const uint8_t* buffer, uint32_t length);
  bool resizeMemory(uint64_t size);
  bool truncate();

  Path name_{};
  Path generatedName_{};
  FileHandle handle_ = INVALID_FILE;
  uint16_t mode_ = 0;
  bool open_ = false;
  bool positionIsSure_ = false;  // the handle is known to stand at position_
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  uint8_t* memory_ = nullptr;
  bool ownsBlock_ = false;  // a memory stream that was opened, not attached to a caller's block
  std::optional<platform::FileIdentity> identity_;
};

}  // namespace vexo
