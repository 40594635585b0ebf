/*
 * Notes each fsync and rename in a shared list before it passes the call on. The list, its switch
 * and the log's methods share one mutex, so calls from several threads keep one order.
 */
#include <sys/stat.h>

#include <mutex>

#include "support/file_calls.h"

namespace vexo::test {
namespace {

std::mutex guard;
bool recording = false;
std::vector<FileCall> recorded;

void record(FileCall::Kind kind, const struct stat& status, const char* to = "") {
  const std::scoped_lock lock(guard);
  if (recording) recorded.push_back({kind, status.st_ino, to});
}

}  // namespace

FileCallLog::FileCallLog() {
  const std::scoped_lock lock(guard);
  recorded.clear();
  recording = true;
}

FileCallLog::~FileCallLog() {
  const std::scoped_lock lock(guard);
  // The list itself stays until the next log clears it.
  recording = false;
}

std::vector<FileCall> FileCallLog::calls() const {
  const std::scoped_lock lock(guard);
  return recorded;
}

}  // namespace vexo::test

using vexo::test::FileCall;

// NOLINTBEGIN(bugprone-reserved-identifier): the names are the linker's
extern "C" {

int __real_fsync(int file);
int __real_rename(const char* from, const char* to);

int __wrap_fsync(int file) {
  struct stat status {};
  // Noted before the real call, and so even if that call fails.
  if (fstat(file, &status) == 0) vexo::test::record(FileCall::Kind::flush, status);
  return __real_fsync(file);
}

int __wrap_rename(const char* from, const char* to) {
  struct stat status {};
  // The file must be looked up first, since after the rename its old name is gone.
  if (stat(from, &status) == 0) vexo::test::record(FileCall::Kind::rename, status, to);
  return __real_rename(from, to);
}
}
// NOLINTEND(bugprone-reserved-identifier)
