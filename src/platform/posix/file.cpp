#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace vexo::platform {
namespace {

int native(FileHandle file) { return static_cast<int>(file); }

constexpr mode_t kReadWriteForAll = 0666;
constexpr mode_t kOwnerOnly = 0600;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kSetIdBits = S_ISUID | S_ISGID;

// The system's measures of a file's bytes, which it keeps up itself as the bytes change.
constexpr std::array<std::string_view, 2> kMeasuresOfTheBytes = {"security.ima", "security.evm"};

// Creates a file of a new name, which begins with the first three characters of the prefix, with that mode as the
// umask leaves it. The file stays open.
std::optional<std::pair<Path, File>> createUnique(const char* directory, const char* prefix, mode_t mode) {
  constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int kSuffixLength = 6;
  constexpr int kAttempts = 100;
  thread_local std::minstd_rand generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> letter(0, kLetters.size() - 1);
  Path name{};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::array<char, kSuffixLength + 1> suffix{};
    std::generate_n(suffix.begin(), kSuffixLength, [&] { return kLetters[letter(generator)]; });
    if (std::snprintf(name.data(), name.size(), "%s/%.3s%s", directory, prefix, suffix.data()) >= MAX_PATH) break;
    File file(open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (file) return std::pair(name, std::move(file));
    if (errno != EEXIST) break;
  }
  return std::nullopt;
}

// The file that a name leads to, past symbolic links; nothing for a link that leads nowhere.
std::optional<Path> resolved(const char* name) {
  const std::unique_ptr<char, decltype(&std::free)> whole(realpath(name, nullptr), &std::free);
  Path path{};
  if (!whole || !copyText(path, whole.get())) return std::nullopt;
  return path;
}

// The directory's entries reach the disk, as the name that a rename gave. Not every file system can flush a directory,
// and the rename stands all the same.
void flushDirectory(const char* name) {
  const auto directory = directoryOf(name);
  if (!directory) return;
  const File file(open(directory->data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (file) fsync(native(file.get()));
}

// Flushes the open file of the name `from`, then gives it the name `to`.
bool renameFlushed(const File& file, const char* from, const char* to) {
  if (!file || !flushFile(file.get()) || std::rename(from, to) != 0) return false;
  flushDirectory(to);
  return true;
}

// A call that fills a buffer with a file's attribute names or with one attribute's value, as listxattr and getxattr
// do: a null buffer asks for the size, and ERANGE says that it grew meanwhile.
template <class Read>
std::optional<std::string> readAttribute(Read read) {
  for (;;) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    // With an empty buffer, the second call asks for the size again.
    const ssize_t got = read(bytes.data(), bytes.size());
    if (got >= 0 && static_cast<size_t>(got) <= bytes.size()) return bytes.substr(0, static_cast<size_t>(got));
    if (got < 0 && errno != ERANGE) return std::nullopt;
  }
}

// The extended attributes that the caller may see, by name: access control lists and security labels among them.
using Attributes = std::map<std::string, std::string>;

// Those of a file, by its name or by its descriptor: `list` and `get` are listxattr and getxattr, or their forms for
// descriptors. A file system that keeps none gives none.
template <class List, class Get>
std::optional<Attributes> attributesOf(List list, Get get) {
  const auto names = readAttribute(list);
  if (!names) return errno == ENOTSUP ? std::optional(Attributes{}) : std::nullopt;
  Attributes attributes;
  for (size_t at = 0; at < names->size();) {
    const std::string name = names->substr(at, names->find('\0', at) - at);
    at += name.size() + 1;
    const auto value = readAttribute([&](char* buffer, size_t size) { return get(name.c_str(), buffer, size); });
    // One that went meanwhile is not the file's any more.
    if (!value && errno != ENODATA) return std::nullopt;
    if (value) attributes.emplace(name, *value);
  }
  return attributes;
}

// Gives the open file exactly the extended attributes of the named one, but for the system's measures of its bytes. It
// loses those that it had of its own, as a new file has an access control list from its folder's default one.
bool takeAttributes(int file, const char* from) {
  auto wanted =
      attributesOf([&](char* buffer, size_t size) { return listxattr(from, buffer, size); },
                   [&](const char* name, char* buffer, size_t size) { return getxattr(from, name, buffer, size); });
  auto had =
      attributesOf([&](char* buffer, size_t size) { return flistxattr(file, buffer, size); },
                   [&](const char* name, char* buffer, size_t size) { return fgetxattr(file, name, buffer, size); });
  if (!wanted || !had) return false;
  for (const std::string_view measure : kMeasuresOfTheBytes) {
    wanted->erase(std::string(measure));
    had->erase(std::string(measure));
  }
  for (const auto& [name, value] : *had) {
    if (!wanted->contains(name) && fremovexattr(file, name.c_str()) != 0) return false;
  }
  for (const auto& [name, value] : *wanted) {
    const auto found = had->find(name);
    if (found != had->end() && found->second == value) continue;
    if (fsetxattr(file, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// Gives the open file the owner, group, extended attributes and mode of the named one, whose status that is, the mode
// less the bits that `kept` leaves out. False where the file does not have them all then. The owner comes first, as a
// change of owner clears the set-ID bits and file capabilities, and the mode last, as an access control list sets it
// too.
bool takeStatus(int file, const char* from, const struct stat& status, mode_t kept) {
  const mode_t mode = status.st_mode & kept;
  struct stat given {};
  return fchown(file, status.st_uid, status.st_gid) == 0 && takeAttributes(file, from) && fchmod(file, mode) == 0 &&
         fstat(file, &given) == 0 && given.st_uid == status.st_uid && given.st_gid == status.st_gid &&
         (given.st_mode & kPermissionBits) == mode;
}

}  // namespace

FileHandle openFile(const char* name, const OpenOptions& options) {
  constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
  constexpr int kDisposition[] = {0, O_TRUNC, O_CREAT | O_TRUNC, O_CREAT};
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

bool replaceFile(const char* from, const char* to) {
  return renameFlushed(File(open(from, O_RDONLY | O_CLOEXEC)), from, to);
}

// Whether the caller may write the file is asked of the system, as opening it for writing would tell watchers and
// holders of leases that it was written. A file with other names is written in place, so that they show its new bytes
// too.
SavePlan planSave(const char* name, const char* prefix) {
  SavePlan plan;
  if (!copyText(plan.target, name)) return plan;
  struct stat status {};
  plan.replaces = lstat(name, &status) == 0;
  if (!plan.replaces && errno != ENOENT) return plan;
  if (plan.replaces && S_ISLNK(status.st_mode)) {
    const auto target = resolved(name);
    if (!target || stat(target->data(), &status) != 0) return plan;
    plan.target = *target;
  }
  if (plan.replaces) {
    if (!S_ISREG(status.st_mode) || status.st_nlink > 1) return plan;
    if (faccessat(AT_FDCWD, plan.target.data(), W_OK, AT_EACCESS) != 0) {
      if (errno == EACCES || errno == EPERM || errno == EROFS) plan.route = SaveRoute::refused;
      return plan;
    }
  }
  const auto directory = directoryOf(plan.target.data());
  const auto made =
      directory ? createUnique(directory->data(), prefix, plan.replaces ? kOwnerOnly : kReadWriteForAll) : std::nullopt;
  if (!made) return plan;
  // The set-ID bits wait for the bytes, so that no half-written file has them.
  if (plan.replaces &&
      !takeStatus(native(made->second.get()), plan.target.data(), status, kPermissionBits & ~kSetIdBits)) {
    deleteFile(made->first.data());
    return plan;
  }
  plan.route = SaveRoute::beside;
  plan.beside = made->first;
  return plan;
}

// Writing to the file took away its file capabilities, whoever wrote it.
bool completeSave(const SavePlan& plan) {
  const File file(open(plan.beside.data(), O_RDONLY | O_CLOEXEC));
  if (!file) return false;
  struct stat status {};
  if (plan.replaces && stat(plan.target.data(), &status) == 0 &&
      !takeStatus(native(file.get()), plan.target.data(), status, kPermissionBits)) {
    return false;
  }
  return renameFlushed(file, plan.beside.data(), plan.target.data());
}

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
  const auto made = createUnique(directory, prefix, kOwnerOnly);
  return made ? std::optional(made->first) : std::nullopt;
}

}  // namespace vexo::platform
