// A directory for one test's files, and the way to run the independent readers and peers on them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/bytes.h"

namespace vexo::test {

struct ToolResult {
  int status;
  std::string output;  // standard output and standard error
};

// The absolute path of a file in the source tree.
std::string sourcePath(std::string_view relative);

// Its paths are the host's, which Wine also understands. It is removed with all that it holds.
class ScratchDir {
 public:
  // In the host's directory `parent`.
  explicit ScratchDir(std::string_view parent = "/tmp");
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  const std::string& path() const { return path_; }
  std::string path(std::string_view name) const;

  // These throw when the file cannot be read or written.
  Bytes read(std::string_view name) const;
  std::string readText(std::string_view name) const;
  void write(std::string_view name, std::span<const uint8_t> bytes) const;
  void writeText(std::string_view name, std::string_view text) const;

  // The names of the files in it, sorted.
  std::vector<std::string> list() const;

  // Runs a shell command on the host, in this directory.
  ToolResult tryRun(const std::string& command) const;

  // The same, giving the output. It throws with the output when the command fails, as it does when a tool is missing.
  std::string run(const std::string& command) const;

  // Runs a Python script that may import pydicom, NumPy and Pillow. Each start takes seconds in the emulated guest.
  std::string runPython(std::string_view script) const;

 private:
  std::string path_;
};

}  // namespace vexo::test
