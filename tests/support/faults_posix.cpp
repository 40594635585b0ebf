#include <sys/types.h>

#include <cerrno>
#include <new>

#include "support/faults.h"

using vexo::test::InjectedFault;

// The linker has done it.
void InjectedFault::intercept(HMODULE) {}

// NOLINTBEGIN(bugprone-reserved-identifier): the names are the linker's
extern "C" {

void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void* __real__Znwm(size_t size);
void* __real__Znam(size_t size);
void* __real__ZnwmRKSt9nothrow_t(size_t size, const std::nothrow_t&);
void* __real__ZnamRKSt9nothrow_t(size_t size, const std::nothrow_t&);
ssize_t __real_write(int file, const void* buffer, size_t bytes);

void* __wrap_malloc(size_t size) { return InjectedFault::failsAllocation(size) ? nullptr : __real_malloc(size); }

void* __wrap_calloc(size_t count, size_t size) {
  return InjectedFault::failsAllocation(count * size) ? nullptr : __real_calloc(count, size);
}

void* __wrap_realloc(void* block, size_t size) {
  return InjectedFault::failsAllocation(size) ? nullptr : __real_realloc(block, size);
}

// The four forms of operator new: single and array, throwing and not.
void* __wrap__Znwm(size_t size) {
  return InjectedFault::failsAllocation(size) ? throw std::bad_alloc() : __real__Znwm(size);
}

void* __wrap__Znam(size_t size) {
  return InjectedFault::failsAllocation(size) ? throw std::bad_alloc() : __real__Znam(size);
}

void* __wrap__ZnwmRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) {
  return InjectedFault::failsAllocation(size) ? nullptr : __real__ZnwmRKSt9nothrow_t(size, tag);
}

void* __wrap__ZnamRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) {
  return InjectedFault::failsAllocation(size) ? nullptr : __real__ZnamRKSt9nothrow_t(size, tag);
}

ssize_t __wrap_write(int file, const void* buffer, size_t bytes) {
  if (!InjectedFault::failsWrite()) return __real_write(file, buffer, bytes);
  errno = ENOSPC;
  return -1;
}

// A size that no machine has is an ordinary failure to the code under test.
const char* __asan_default_options() { return "allocator_may_return_null=1"; }
}
// NOLINTEND(bugprone-reserved-identifier)
