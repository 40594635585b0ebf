/*
 * Finds files in the running program's own directory, and runs other programs to their end for the
 * exit status.
 */
#include "end_to_end/programs.h"

#include <stdexcept>

#include "platform/guard.h"
#include "platform/windows_types.h"

namespace vexo::test {

std::string builtFile(std::string_view name) {
  char program[MAX_PATH];
  std::string path(program, GetModuleFileNameA(nullptr, program, MAX_PATH));
  // Replaces what follows the last backslash. Without one, npos + 1 wraps to 0 and the name
  // replaces the whole path.
  return path.replace(path.rfind('\\') + 1, path.npos, name);
}

int runProgram(std::string commandLine) {
  STARTUPINFOA startup{sizeof startup};
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start " + commandLine);
  }
  const Owned<HANDLE, CloseHandle> thread(process.hThread), child(process.hProcess);
  DWORD status = 0;
  WaitForSingleObject(child.get(), INFINITE);
  GetExitCodeProcess(child.get(), &status);
  return static_cast<int>(status);
}

}  // namespace vexo::test
