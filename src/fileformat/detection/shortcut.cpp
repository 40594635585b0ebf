#include "fileformat/detection/shortcut.h"

#include <objbase.h>
#include <shlobj.h>

#include <utility>

#include "platform/file.h"
#include "platform/guard.h"
#include "platform/module.h"
#include "platform/synchronized.h"

namespace vexo {
namespace {

struct OleBinding {
  HMODULE module;
  decltype(&CoInitialize) initialize;
  decltype(&CoUninitialize) uninitialize;
  decltype(&CoCreateInstance) createInstance;
};

constinit Synchronized<OleBinding> binding;

void releaseObject(IUnknown* object) { object->Release(); }

bool readLink(const OleBinding& ole, const char* linkFile, char* target) {
  IShellLinkA* link = nullptr;
  if (FAILED(ole.createInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)))) return false;
  const Owned<IUnknown*, releaseObject> linkOwner(link);
  IPersistFile* file = nullptr;
  if (FAILED(link->QueryInterface(IID_PPV_ARGS(&file)))) return false;
  const Owned<IUnknown*, releaseObject> fileOwner(file);

  wchar_t name[MAX_PATH];
  WIN32_FIND_DATAA found{};
  return MultiByteToWideChar(CP_ACP, 0, linkFile, -1, name, MAX_PATH) != 0 && SUCCEEDED(file->Load(name, STGM_READ)) &&
         SUCCEEDED(link->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH)) &&
         link->GetPath(target, MAX_PATH, &found, SLGP_SHORTPATH) == S_OK && !platform::isDirectory(target);
}

}  // namespace

void fmtBindOle32() {
  if (binding.get().module) return;
  OleBinding loaded{platform::loadModule("OLE32.DLL")};
  if (!loaded.module) return;
  loaded.initialize = platform::findExportAs<decltype(loaded.initialize)>(loaded.module, "CoInitialize");
  loaded.uninitialize = platform::findExportAs<decltype(loaded.uninitialize)>(loaded.module, "CoUninitialize");
  loaded.createInstance = platform::findExportAs<decltype(loaded.createInstance)>(loaded.module, "CoCreateInstance");
  // Another thread may have been quicker, and then there is a reference to spare.
  binding.update([&](OleBinding& held) { std::swap(held, loaded); });
  if (loaded.module) FreeLibrary(loaded.module);
}

void fmtUnbindOle32() {
  OleBinding dropped{};
  binding.update([&](OleBinding& held) { std::swap(held, dropped); });
  if (dropped.module) FreeLibrary(dropped.module);
}

int32_t WINAPI fmtResolveShortcut(const char* linkFile, char* target) {
  if (!linkFile || !target) return ERR_INVALID_PARAMETER;
  fmtBindOle32();
  const OleBinding ole = binding.get();
  if (!ole.initialize || !ole.uninitialize || !ole.createInstance) return ERR_INVALID_FORMAT;
  // A thread of the multithreaded apartment has COM running already, and must not be made to leave.
  const HRESULT started = ole.initialize(nullptr);
  if (FAILED(started) && started != RPC_E_CHANGED_MODE) return 0;
  const bool resolved = readLink(ole, linkFile, target);
  if (SUCCEEDED(started)) ole.uninitialize();
  return resolved ? SUCCESS : ERR_INVALID_FORMAT;
}

}  // namespace vexo
