/*
 * Makes chosen allocations and file writes of one module fail on demand. intercept points that
 * module's imports at the replacements here, and each replacement asks InjectedFault whether this
 * call is to fail. If not, the call goes to the real function, whose address was taken from the
 * library's exports.
 */
#include <cstdlib>

#include "platform/module.h"
#include "support/faults.h"
#include "support/import_patch.h"

namespace vexo::test {
namespace {

// Looked up past the import table, which holds the replacements.
template <class FunctionPointer>
FunctionPointer real(const char* library, const char* name) {
  return platform::findExportAs<FunctionPointer>(GetModuleHandleA(library), name);
}

const auto realMalloc = real<decltype(&malloc)>("msvcrt", "malloc");
const auto realCalloc = real<decltype(&calloc)>("msvcrt", "calloc");
const auto realRealloc = real<decltype(&realloc)>("msvcrt", "realloc");
const auto realGlobalAlloc = real<decltype(&GlobalAlloc)>("kernel32", "GlobalAlloc");
const auto realGlobalReAlloc = real<decltype(&GlobalReAlloc)>("kernel32", "GlobalReAlloc");
const auto realWriteFile = real<decltype(&WriteFile)>("kernel32", "WriteFile");

void* failingMalloc(size_t size) { return InjectedFault::failsAllocation(size) ? nullptr : realMalloc(size); }

void* failingCalloc(size_t count, size_t size) {
  // The product is what is judged: calloc(4, 8) counts as an allocation of 32 bytes.
  return InjectedFault::failsAllocation(count * size) ? nullptr : realCalloc(count, size);
}

void* failingRealloc(void* block, size_t size) {
  // A refused call never reaches the real realloc, so the old block stays valid and still belongs
  // to the caller.
  return InjectedFault::failsAllocation(size) ? nullptr : realRealloc(block, size);
}

HGLOBAL WINAPI failingGlobalAlloc(UINT flags, SIZE_T size) {
  return InjectedFault::failsAllocation(size) ? nullptr : realGlobalAlloc(flags, size);
}

HGLOBAL WINAPI failingGlobalReAlloc(HGLOBAL block, SIZE_T size, UINT flags) {
  return InjectedFault::failsAllocation(size) ? nullptr : realGlobalReAlloc(block, size, flags);
}

BOOL WINAPI failingWriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* written, OVERLAPPED* overlapped) {
  if (!InjectedFault::failsWrite()) return realWriteFile(file, buffer, bytes, written, overlapped);
  *written = 0;
  // Set last, so that a caller who asks GetLastError after the FALSE finds a full disk. Nothing
  // has reached the file.
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

}  // namespace

// The replacements stay: with no fault in force they only pass the call on.
void InjectedFault::intercept(HMODULE module) {
  // The result is ignored: a name that the module does not import is passed over.
  patchImport(module, "malloc", failingMalloc);
  patchImport(module, "calloc", failingCalloc);
  patchImport(module, "realloc", failingRealloc);
  patchImport(module, "GlobalAlloc", failingGlobalAlloc);
  patchImport(module, "GlobalReAlloc", failingGlobalReAlloc);
  patchImport(module, "WriteFile", failingWriteFile);
}

}  // namespace vexo::test
