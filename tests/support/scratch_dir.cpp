/*
 * Makes a fresh directory and runs host shell commands inside it. The exit status and output come
 * back through two files there, so tryRun needs only that runOnHost waits for the shell. run turns
 * a nonzero status into an exception, and runPython goes through run.
 */
#include "support/scratch_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/module.h"

namespace vexo::test {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// CreateProcess can start a host program under Wine, but cannot wait for it.
void runOnHost(const std::string& script) {
  using Spawn = LONG(WINAPI*)(const char* const* arguments, int wait);
  const auto spawn = platform::findExportAs<Spawn>(GetModuleHandleA("ntdll"), "__wine_unix_spawnvp");
  if (!spawn) throw std::runtime_error("the readers run only under Wine");
  const char* arguments[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  // TRUE waits for the shell to end, so tryRun finds its files complete.
  spawn(arguments, TRUE);
}
#else
void runOnHost(const std::string& script) {
  if (std::system(script.c_str()) == -1) throw std::runtime_error("cannot start a shell");
}
#endif

}  // namespace

std::string sourcePath(std::string_view relative) { return VEXO_SOURCE_DIR "/" + std::string(relative); }

ScratchDir::ScratchDir(std::string_view parent) {
  // create_directory gives false for a name already taken, which draws another number; a missing
  // parent throws instead of looping.
  do {
    path_ = std::string(parent) + "/vexo-test-" + std::to_string(std::random_device()());
  } while (!fs::create_directory(path_));
}

ScratchDir::~ScratchDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScratchDir::path(std::string_view name) const { return path_ + "/" + std::string(name); }

Bytes ScratchDir::read(std::string_view name) const {
  // Opening at the end makes tellg give the size.
  std::ifstream file(path(name), std::ios::binary | std::ios::ate);
  if (!file) throw std::runtime_error("cannot read " + path(name));
  Bytes bytes(static_cast<size_t>(file.tellg()));
  file.seekg(0).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::string ScratchDir::readText(std::string_view name) const {
  const Bytes bytes = read(name);
  return {bytes.begin(), bytes.end()};
}

void ScratchDir::write(std::string_view name, std::span<const uint8_t> bytes) const {
  writeText(name, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void ScratchDir::writeText(std::string_view name, std::string_view text) const {
  std::ofstream file(path(name), std::ios::binary);
  // The flush brings out write errors here, which the stream's destructor would swallow.
  if (!(file << text).flush()) throw std::runtime_error("cannot write " + path(name));
}

std::vector<std::string> ScratchDir::list() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

ToolResult ScratchDir::tryRun(const std::string& command) const {
  // The subshell confines an exit: "exit 3" still leaves 3 in .status. The newline keeps the
  // parenthesis off a closing here-document delimiter or out of a trailing comment.
  runOnHost("cd " + path_ + " && (" + command + "\n) </dev/null >.output 2>&1; echo $? >.status");
  ToolResult result{std::stoi(readText(".status")), readText(".output")};
  // Otherwise list would name these two files.
  fs::remove(path(".status"));
  fs::remove(path(".output"));
  return result;
}

std::string ScratchDir::run(const std::string& command) const {
  const auto [status, output] = tryRun(command);
  if (status != 0) throw std::runtime_error(command + " ended with " + std::to_string(status) + ":\n" + output);
  return output;
}

std::string ScratchDir::runPython(std::string_view script) const {
  // The quoted delimiter stops the shell from expanding $ or backslashes in the script, which must
  // not hold that delimiter as a line.
  return run("/usr/bin/python3 - <<'END_OF_SCRIPT'\n" + std::string(script) + "\nEND_OF_SCRIPT");
}

}  // namespace vexo::test
