// The flushes and renames of files that a program makes, in their order, in native builds only. The product has no
// hook for this: the linker routes the calls through here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo::test {

struct FileCall {
  enum class Kind { flush, rename };

  Kind kind;
  uint64_t file;   // the index of the file flushed or renamed in its file system
  std::string to;  // the new name that a rename gives
};

// While it lives, the calls of all threads are recorded. One at a time.
class FileCallLog {
 public:
  FileCallLog();
  FileCallLog(const FileCallLog&) = delete;
  FileCallLog& operator=(const FileCallLog&) = delete;
  ~FileCallLog();

  std::vector<FileCall> calls() const;
};

}  // namespace vexo::test
