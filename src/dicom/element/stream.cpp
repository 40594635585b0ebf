/*
 * Carries out reads, writes, seeks and cuts on one byte stream, whose bytes lie in a platform
 * file, in a file behind callbacks or in a global memory block. Open and Attach first let go of
 * the old stream through startOver and then set the mode bits, by which the later calls choose
 * their backend. Read and Write work at position_, which the stream counts itself; positionIsSure_
 * records whether the file handle is known to stand there too, so that seekTo can save a system
 * call.
 */
#include "dicom/element/stream.h"

#include <algorithm>
#include <cstring>

#include "kernel/base/memory.h"
#include "kernel/base/thread_settings.h"
#include "platform/global_memory.h"
#include "platform/text.h"

namespace vexo {
namespace {

using platform::Access;

constexpr char kTempPrefix[] = "DIC";

// Network drives refuse requests of 64 MiB.
constexpr uint32_t kMaxRequestBytes = 32 << 20;

// CREATE wins over the read and write bits and gives read-write access. Otherwise only READ
// without WRITE opens read-only; neither bit gives read-write.
uint32_t callbackFlagsOf(uint16_t mode) {
  constexpr uint32_t kAlways = OPEN_BINARY | OPEN_RANDOM;
  if (mode & DCM_STREAM_CREATE) {
    const uint32_t temporary = mode & DCM_STREAM_DELETE_ON_CLOSE ? OPEN_TEMPORARY : 0;
    return kAlways | OPEN_READ_WRITE | OPEN_CREATE | OPEN_TRUNCATE | temporary;
  }
  const bool readOnly = (mode & (DCM_STREAM_READ | DCM_STREAM_WRITE)) == DCM_STREAM_READ;
  return kAlways | (readOnly ? OPEN_READ : OPEN_READ_WRITE);
}

// The callbacks come first, so a redirected stream hands them even a null name. A direct file open
// for writing is shared with nobody.
FileHandle openNamed(const char* name, uint16_t mode) {
  if (mode & DCM_STREAM_REDIRECTED) return imgOpenFile(name, callbackFlagsOf(mode), PERMIT_READ | PERMIT_WRITE);
  if (!name) return INVALID_FILE;
  const bool writes = mode & DCM_STREAM_WRITE;
  const bool temporary = mode & DCM_STREAM_TEMPORARY;
  const Access writeAccess = mode & DCM_STREAM_READ ? Access::readWrite : Access::write;
  return platform::openFile(name, {.access = writes ? writeAccess : Access::read,
                                   .sharing = writes ? platform::Sharing::none : platform::Sharing::read,
                                   .disposition = mode & DCM_STREAM_CREATE ? platform::Disposition::createAlways
                                                                           : platform::Disposition::openExisting,
                                   .deleteOnClose = (mode & DCM_STREAM_DELETE_ON_CLOSE) != 0,
                                   .temporary = temporary,
                                   .sequential = !temporary});
}

FileHandle openTemporary(const char* directory, uint16_t mode, Path& generated) {
  const Path fallback = platform::systemTempDirectory();
  const auto name = platform::createUniqueFile(directory && *directory ? directory : fallback.data(), kTempPrefix);
  if (!name) return INVALID_FILE;
  generated = *name;
  // The unique file already exists here, and the CREATE bit in the mode replaces it. If that open
  // fails, the file has to be deleted by name, since no handle is left to do it.
  const FileHandle handle = openNamed(name->data(), mode);
  if (handle == INVALID_FILE) platform::deleteFile(name->data());
  return handle;
}

// A caller's open callback may report its failure as either.
bool isValid(FileHandle handle) { return handle != INVALID_FILE && handle != INVALID_FILE - 1; }

}  // namespace

// The origin indexes kOrigins, so it must be at most ORIGIN_END, and the table must keep the order
// of the ORIGIN_ constants.
int64_t DicomStream::seekFile(int64_t offset, uint32_t origin) {
  if (has(DCM_STREAM_REDIRECTED)) return imgSeekFile64(handle_, offset, origin);
  constexpr platform::Origin kOrigins[] = {platform::Origin::begin, platform::Origin::current, platform::Origin::end};
  return platform::seekFile(handle_, offset, kOrigins[origin]);
}

// Finds the size by a seek to the end, then returns to where the handle stood. open_ must be set
// before, because Seek refuses a closed stream.
bool DicomStream::measureFile() {
  const int64_t position = seekFile(0, ORIGIN_CURRENT);
  const int64_t size = seekFile(0, ORIGIN_END);
  if (position < 0 || size < 0) return false;
  size_ = size;
  return Seek(position, ORIGIN_BEGIN);
}

// A short read is continued until the length is reached or a request brings nothing: 80 MiB go as
// 32, 32 and 16. A count above the request is taken as a failure, as it would push `done` past the
// buffer.
uint32_t DicomStream::readFile(uint8_t* buffer, uint32_t length) {
  uint32_t done = 0;
  while (done < length) {
    const uint32_t wanted = std::min(length - done, kMaxRequestBytes);
    const int64_t got = has(DCM_STREAM_REDIRECTED) ? imgReadFile(handle_, buffer + done, wanted)
                                                   : platform::readFile(handle_, buffer + done, wanted);
    if (got <= 0 || got > wanted) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

// Unlike a read, a short write ends the loop, but its bytes still count, so that the position
// follows what was written.
uint32_t DicomStream::writeFile(const uint8_t* buffer, uint32_t length) {
  uint32_t done = 0;
  while (done < length) {
    const uint32_t offered = std::min(length - done, kMaxRequestBytes);
    const int64_t taken = has(DCM_STREAM_REDIRECTED) ? imgWriteFile(handle_, buffer + done, offered)
                                                     : platform::writeFile(handle_, buffer + done, offered);
    if (taken > 0 && taken <= offered) done += static_cast<uint32_t>(taken);
    if (taken != offered) break;
  }
  return done;
}

// Size zero frees the block. When memory runs out, memory_ and size_ keep their old values, so the
// old bytes stay reachable.
bool DicomStream::resizeMemory(uint64_t size) {
  if (size > PTRDIFF_MAX) return false;
  void* block = nullptr;
  if (size == 0) {
    imgGlobalFree(memory_);
  } else {
    const auto bytes = static_cast<size_t>(size);
    block = memory_ ? imgGlobalRealloc(memory_, bytes) : imgGlobalAlloc(bytes);
    if (!block) return false;
  }
  memory_ = static_cast<uint8_t*>(block);
  // Clears what lies between the old size and the new one, including a gap left by a seek past the
  // end.
  if (size > size_) std::fill(memory_ + size_, memory_ + size, 0);
  size_ = size;
  return true;
}

// Makes the position the new end. A file is cut where its handle stands, so a successful seek has
// to come before.
bool DicomStream::truncate() {
  if (has(DCM_STREAM_MEMORY)) return resizeMemory(position_);
  const bool cut = has(DCM_STREAM_REDIRECTED) ? imgWriteFile(handle_, "", 0) >= 0 : platform::setEndOfFile(handle_);
  if (cut) size_ = position_;
  return cut;
}

void DicomStream::startOver(uint16_t mode) {
  // Has to run before the fields are reset, as Close needs the old mode, handle and block. A file
  // without DCM_STREAM_AUTO_CLOSE stays open, and the stream just forgets its handle.
  Close(ownsBlock_);
  ownsBlock_ = false;
  name_ = generatedName_ = {};
  handle_ = INVALID_FILE;
  mode_ = mode;
  positionIsSure_ = false;
  size_ = position_ = 0;
  memory_ = nullptr;
  identity_.reset();
}

BOOL DicomStream::Open(const char* name, uint16_t mode) {
  startOver(mode);
  if (name && !copyText(name_, name)) name_ = {};
  open_ = ownsBlock_ = has(DCM_STREAM_MEMORY);
  if (open_) return TRUE;

  const bool generatesName = has(DCM_STREAM_CREATE) && has(DCM_STREAM_TEMPORARY);
  handle_ = generatesName ? openTemporary(name, mode, generatedName_) : openNamed(name, mode);
  open_ = isValid(handle_);
  // A file that cannot be measured is closed again, which clears open_ and so makes Open return
  // FALSE.
  if (open_ && !measureFile()) Close(TRUE);
  if (open_ && name && !generatesName) identity_ = platform::fileIdentity(name);
  return open_;
}

void DicomStream::Attach(intptr_t handleOrPointer, uint16_t mode, std::optional<uint64_t> size) {
  startOver(mode);
  if (has(DCM_STREAM_MEMORY)) {
    open_ = true;
    auto* block = reinterpret_cast<uint8_t*>(handleOrPointer);
    size_ = block ? platform::globalSize(block) : 0;
    if (size_ > 0) memory_ = block;
  } else {
    handle_ = handleOrPointer;
    open_ = isValid(handle_);
    if (open_) measureFile();
  }
  // The given size can only narrow the stream: 1000 for a block of 4096 bytes ends it at 1000,
  // while 5000 leaves 4096.
  size_ = std::min(size_, size.value_or(size_));
}

// Gives TRUE when there is nothing to close. For a memory stream closing frees the block, an
// attached one too.
BOOL DicomStream::Close(BOOL force) {
  if (!open_ || !(force || has(DCM_STREAM_AUTO_CLOSE))) return TRUE;
  open_ = false;
  if (has(DCM_STREAM_MEMORY)) {
    position_ = 0;
    return resizeMemory(0);
  }
  const FileHandle handle = std::exchange(handle_, INVALID_FILE);
  return has(DCM_STREAM_REDIRECTED) ? imgCloseFile(handle) >= 0 : platform::closeFile(handle);
}

BOOL DicomStream::Read(void* buffer, uint32_t length) {
  if (!open_ || (has(DCM_STREAM_MEMORY) && !memory_)) return FALSE;
  // At position 90 of 100, a request for 20 bytes delivers 10, moves to 100 and returns FALSE.
  auto done = static_cast<uint32_t>(std::min<uint64_t>(length, remaining()));
  if (!has(DCM_STREAM_MEMORY)) {
    done = readFile(static_cast<uint8_t*>(buffer), done);
  } else if (done > 0) {
    std::memcpy(buffer, memory_ + position_, done);
  }
  position_ += done;
  positionIsSure_ = positionIsSure_ && done == length;
  return done == length;
}

// A partial write moves the position by the bytes that went out and marks the handle's place as
// unsure, so the next seekTo really seeks.
BOOL DicomStream::Write(const void* buffer, uint32_t length) {
  if (!open_) return FALSE;
  if (length == 0) return truncate();
  uint32_t done = length;
  if (has(DCM_STREAM_MEMORY)) {
    if (position_ + length > size_ && !resizeMemory(position_ + length)) return FALSE;
    std::memcpy(memory_ + position_, buffer, length);
  } else {
    done = writeFile(static_cast<const uint8_t*>(buffer), length);
  }
  position_ += done;
  size_ = std::max(size_, position_);
  positionIsSure_ = positionIsSure_ && done == length;
  return done == length;
}

BOOL DicomStream::Seek(int64_t offset, uint16_t origin) {
  if (!open_ || origin > ORIGIN_END) return FALSE;
  const uint64_t bases[] = {0, position_, size_};
  // The unsigned sum wraps without undefined behaviour, and a result that is negative when signed
  // is refused: from 100, an offset of -30 gives 70 and -130 fails. A target past the end is
  // allowed.
  const auto target = static_cast<int64_t>(bases[origin] + static_cast<uint64_t>(offset));
  if (target < 0) return FALSE;
  position_ = target;
  positionIsSure_ = has(DCM_STREAM_MEMORY) || seekFile(target, ORIGIN_BEGIN) == target;
  return positionIsSure_;
}

// Behind the callbacks, several streams may share one position.
bool DicomStream::seekTo(uint64_t position) {
  if (open_ && positionIsSure_ && position == position_ && !has(DCM_STREAM_REDIRECTED)) return true;
  return Seek(static_cast<int64_t>(position), ORIGIN_BEGIN);
}

bool DicomStream::namesMeanFiles() { return threadSettings().fileCallbacks.openCallback == imgDefaultOpen; }

bool DicomStream::mayBeFile(const char* name) const {
  if (!open_ || has(DCM_STREAM_MEMORY) || !name) return false;
  const auto other = platform::fileIdentity(name);
  // With other callbacks a name proves nothing, so the answer is true. Otherwise a name without a
  // file cannot be this one, and if the stream's own identity is unknown, any existing file may
  // be.
  return !namesMeanFiles() || (other && (!identity_ || other == identity_));
}

}  // namespace vexo
