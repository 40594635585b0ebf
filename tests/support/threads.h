// The threads of the whole process, as the system counts them, for tests that a call or a recording leaves none.
#pragma once

#ifdef _WIN32
#include <windows.h>
// It needs the declarations above.
#include <tlhelp32.h>
#else
#include <dirent.h>
#endif

#include <chrono>
#include <thread>

namespace vexo::test {

inline int threadsOfProcess() {
#ifdef _WIN32
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{.dwSize = sizeof(THREADENTRY32)};
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    count += entry.th32OwnerProcessID == GetCurrentProcessId();
  }
  CloseHandle(snapshot);
  return count;
#else
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
#endif
}

// The system may list a joined thread a moment longer.
inline int threadsOfProcessSettledAt(int expected) {
  int count = threadsOfProcess();
  for (int tries = 0; count != expected && tries < 100; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    count = threadsOfProcess();
  }
  return count;
}

}  // namespace vexo::test
