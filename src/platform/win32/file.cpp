#include "platform/file.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace vexo::platform {
namespace {

HANDLE native(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DWORD flagsOf(const OpenOptions& options) {
  DWORD flags = 0;
  if (options.deleteOnClose) flags |= FILE_FLAG_DELETE_ON_CLOSE;
  if (options.temporary) flags |= FILE_ATTRIBUTE_TEMPORARY;
  if (options.sequential) flags |= FILE_FLAG_SEQUENTIAL_SCAN;
  if (options.readOnlyAttribute) flags |= FILE_ATTRIBUTE_READONLY;
  if (options.hiddenAttribute) flags |= FILE_ATTRIBUTE_HIDDEN;
  if (options.systemAttribute) flags |= FILE_ATTRIBUTE_SYSTEM;
  return flags != 0 ? flags : FILE_ATTRIBUTE_NORMAL;
}

std::optional<Path> fullPath(const char* name) {
  Path full{};
  const DWORD length = GetFullPathNameA(name, MAX_PATH, full.data(), nullptr);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  return full;
}

// Whether the file may be deleted now, as a replacement deletes it: one that someone holds open without leave to delete
// it may not, nor one that its security keeps from being deleted.
bool mayDelete(const char* name) {
  const File file(
      reinterpret_cast<FileHandle>(CreateFileA(name, DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr)));
  return static_cast<bool>(file);
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

}  // namespace

FileHandle openFile(const char* name, const OpenOptions& options) {
  constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  constexpr DWORD kSharing[] = {0, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE};
  constexpr DWORD kDisposition[] = {OPEN_EXISTING, TRUNCATE_EXISTING, CREATE_ALWAYS, OPEN_ALWAYS};
  return reinterpret_cast<FileHandle>(
      CreateFileA(name, kAccess[static_cast<int>(options.access)], kSharing[static_cast<int>(options.sharing)], nullptr,
                  kDisposition[static_cast<int>(options.disposition)], flagsOf(options), nullptr));
}

// To CloseHandle, -1 is the current process, and closing that succeeds.
bool closeFile(FileHandle file) { return file != INVALID_FILE && CloseHandle(native(file)); }

int64_t readFile(FileHandle file, void* buffer, uint32_t bytes) {
  DWORD done = 0;
  return ReadFile(native(file), buffer, bytes, &done, nullptr) ? int64_t{done} : -1;
}

int64_t writeFile(FileHandle file, const void* buffer, uint32_t bytes) {
  DWORD done = 0;
  return WriteFile(native(file), buffer, bytes, &done, nullptr) ? int64_t{done} : -1;
}

int64_t seekFile(FileHandle file, int64_t offset, Origin origin) {
  constexpr DWORD kMethod[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  LARGE_INTEGER position{};
  const LARGE_INTEGER distance{.QuadPart = offset};
  return SetFilePointerEx(native(file), distance, &position, kMethod[static_cast<int>(origin)]) ? position.QuadPart
                                                                                                : -1;
}

int64_t fileSize(FileHandle file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(native(file), &size) ? size.QuadPart : -1;
}

bool flushFile(FileHandle file) { return FlushFileBuffers(native(file)); }

bool setEndOfFile(FileHandle file) { return SetEndOfFile(native(file)); }

bool deleteFile(const char* name) { return DeleteFileA(name); }

bool isDirectory(const char* name) {
  const DWORD attributes = GetFileAttributesA(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Without a backup name, a replacement that could not be renamed leaves the target gone and the new file under its own
// name, which then takes the target's name as a new file.
bool replaceFile(const char* from, const char* to) {
  {
    const File file(from, {.access = Access::write, .sharing = Sharing::read});
    if (!file || !flushFile(file.get())) return false;
  }
  constexpr DWORD kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (GetFileAttributesA(to) == INVALID_FILE_ATTRIBUTES) return MoveFileExA(from, to, kMoveFlags);
  // Some systems' ReplaceFile leaves a file of its own beside one that it cannot delete.
  if (!mayDelete(to)) return false;
  // Some systems' ReplaceFile takes only full names.
  const auto replaced = fullPath(to);
  const auto replacement = fullPath(from);
  if (!replaced || !replacement) return false;
  if (ReplaceFileA(replaced->data(), replacement->data(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return true;
  }
  return GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT && MoveFileExA(from, to, kMoveFlags);
}

bool completeSave(const SavePlan& plan) { return replaceFile(plan.beside.data(), plan.target.data()); }

// Names of devices, such as NUL, lead to no file on a disk.
SavePlan planSave(const char* name, const char* prefix) {
  SavePlan plan;
  if (!copyText(plan.target, name)) return plan;
  const DWORD attributes = GetFileAttributesA(name);
  plan.replaces = attributes != INVALID_FILE_ATTRIBUTES;
  if (!plan.replaces && GetLastError() != ERROR_FILE_NOT_FOUND) return plan;
  if (plan.replaces &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))) {
    return plan;
  }
  if (plan.replaces) {
    const File file(reinterpret_cast<FileHandle>(
        CreateFileA(name, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file) {
      plan.route = GetLastError() == ERROR_FILE_NOT_FOUND ? SaveRoute::inPlace : SaveRoute::refused;
      return plan;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(native(file.get())) != FILE_TYPE_DISK || !GetFileInformationByHandle(native(file.get()), &info) ||
        info.nNumberOfLinks > 1) {
      return plan;
    }
    // A viewer may hold it open for writing but not for its deletion, and then it can be written but not replaced.
    if (!mayDelete(name)) return plan;
  }
  const auto directory = directoryOf(name);
  const auto beside = directory ? createUniqueFile(directory->data(), prefix) : std::nullopt;
  if (!beside) return plan;
  plan.route = SaveRoute::beside;
  plan.beside = *beside;
  return plan;
}

// A full name separates its parts with backslashes.
std::optional<Path> directoryOf(const char* name) {
  auto full = fullPath(name);
  if (!full) return std::nullopt;
  const size_t separator = textOf(*full).rfind('\\');
  if (separator == std::string_view::npos) return std::nullopt;
  std::fill(full->begin() + static_cast<ptrdiff_t>(separator + 1), full->end(), '\0');
  return full;
}

// A handle without access rights conflicts with no other.
std::optional<FileIdentity> fileIdentity(const char* name) {
  const File file(reinterpret_cast<FileHandle>(CreateFileA(name, 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr)));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(native(file.get()), &info)) return std::nullopt;
  return identityOf(info);
}

// The handle shares nothing, so the file is tested and deleted as it is, and a file that someone holds open stays.
bool deleteIfEmpty(const char* name, const FileIdentity& identity) {
  const File file(reinterpret_cast<FileHandle>(
      CreateFileA(name, DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(native(file.get()), &info)) return false;
  if (identityOf(info) != identity || info.nFileSizeHigh != 0 || info.nFileSizeLow != 0) return false;
  FILE_DISPOSITION_INFO disposition{.DeleteFile = TRUE};
  return SetFileInformationByHandle(native(file.get()), FileDispositionInfo, &disposition, sizeof disposition);
}

Path systemTempDirectory() {
  Path directory{};
  return GetTempPathA(MAX_PATH, directory.data()) < MAX_PATH ? directory : Path{};
}

// Some systems give the name also when the file could not be made, as in a folder where no one may write, and some make
// a file of a name cut short in a folder whose name is longer than GetTempFileName takes.
std::optional<Path> createUniqueFile(const char* directory, const char* prefix) {
  constexpr size_t kLongestDirectory = MAX_PATH - 14;
  if (std::strlen(directory) > kLongestDirectory) return std::nullopt;
  Path name{};
  if (GetTempFileNameA(directory, prefix, 0, name.data()) == 0) return std::nullopt;
  if (GetFileAttributesA(name.data()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return name;
}

}  // namespace vexo::platform
