// The operating system's files, with 64-bit positions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/windows_types.h"

namespace vexo {

// A system handle, or whatever a thread's file callbacks use in its place.
using FileHandle = intptr_t;
inline constexpr FileHandle INVALID_FILE = -1;

// A terminated file name of at most MAX_PATH - 1 characters.
using Path = std::array<char, MAX_PATH>;

}  // namespace vexo

namespace vexo::platform {

enum class Access { read, write, readWrite };
enum class Sharing { none, read, readWrite };
enum class Disposition { openExisting, truncateExisting, createAlways, openAlways };
enum class Origin { begin, current, end };

// Sharing and the attributes mean something to Windows only.
struct OpenOptions {
  Access access = Access::read;
  Sharing sharing = Sharing::read;
  Disposition disposition = Disposition::openExisting;
  bool deleteOnClose = false;
  bool temporary = false;   // kept in the cache while memory lasts
  bool sequential = false;  // will be read from front to back
  bool readOnlyAttribute = false;
  bool hiddenAttribute = false;
  bool systemAttribute = false;
};

FileHandle openFile(const char* name, const OpenOptions& options);
bool closeFile(FileHandle file);

// These give a byte count or a position, and -1 for a failure.
int64_t readFile(FileHandle file, void* buffer, uint32_t bytes);
int64_t writeFile(FileHandle file, const void* buffer, uint32_t bytes);
int64_t seekFile(FileHandle file, int64_t offset, Origin origin);
int64_t fileSize(FileHandle file);

// Returns once the disk itself has all that was written.
bool flushFile(FileHandle file);

// Ends the file at the current position.
bool setEndOfFile(FileHandle file);

bool deleteFile(const char* name);
bool isDirectory(const char* name);

// Flushes the file to the disk, then renames it in one step over any file of the new name, which keeps its attributes
// and security where the system holds them apart from the bytes (Windows). A failure changes neither, but for one case
// on Windows: where the system took the file of the new name away and then could not give the name, it is gone and the
// file keeps its own name.
bool replaceFile(const char* from, const char* to);

// How a save that leaves the earlier file whole until it is done puts its bytes under a name.
enum class SaveRoute {
  beside,   // into a new file beside the target, which then replaces it
  inPlace,  // into the file of that name itself
  refused,  // the caller may not write the file
};

struct SavePlan {
  SaveRoute route = SaveRoute::inPlace;
  bool replaces = false;  // a file of that name exists
  Path target{};          // the file that the name leads to, past symbolic links
  Path beside{};          // empty, in the target's directory, with what it keeps of the target, or a new file's mode
};

// A careful save, as an editor makes it: the new file takes the place of the target with all that the system keeps of
// the target apart from its bytes, so that the target's owner keeps it as they had it: its mode, owner and group, its
// extended attributes and access control list (posix), its attributes and security (Windows). A name that leads to no
// regular file, or to one with other names, or to one of which the new file cannot have all that, or that the system
// would not let the new file replace, is written in place, and so is one where no file can be made beside it. A file
// that the caller may not write is refused, as a write would refuse it.
SavePlan planSave(const char* name, const char* prefix);

// Gives the plan's new file, once its bytes are written, what the write took from it, then replaces the target with it
// through replaceFile.
bool completeSave(const SavePlan& plan);

// The directory that a file name leads into.
std::optional<Path> directoryOf(const char* name);

// Equal for all the names that lead to one file.
struct FileIdentity {
  uint64_t volume;
  uint64_t index;

  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> fileIdentity(const char* name);

// Deletes the file of that name only when it is that very file and empty. Where the system can, no one else may open
// the file from the test to the deletion, so nothing written meanwhile is lost, and no file that took the name is.
bool deleteIfEmpty(const char* name, const FileIdentity& identity);

Path systemTempDirectory();

// Creates an empty file under a new name that begins with the first three characters of the prefix.
std::optional<Path> createUniqueFile(const char* directory, const char* prefix);

// Owns a system handle.
class File {
 public:
  File() = default;
  explicit File(FileHandle handle) : handle_(handle) {}
  File(const char* name, const OpenOptions& options) : handle_(openFile(name, options)) {}
  File(File&& other) noexcept : handle_(other.release()) {}
  File& operator=(File&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~File() {
    if (*this) closeFile(handle_);
  }

  explicit operator bool() const { return handle_ != INVALID_FILE; }
  FileHandle get() const { return handle_; }
  FileHandle release() { return std::exchange(handle_, INVALID_FILE); }

 private:
  FileHandle handle_ = INVALID_FILE;
};

}  // namespace vexo::platform
