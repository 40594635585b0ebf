// The programs that the build leaves beside the running one, and the way to run them.
#pragma once

#include <string>
#include <string_view>

namespace vexo::test {

// A file beside the running program.
std::string builtFile(std::string_view name);

// Runs a Windows program to its end and gives its exit status.
int runProgram(std::string commandLine);

}  // namespace vexo::test
