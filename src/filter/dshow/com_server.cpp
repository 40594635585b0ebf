/*
 * Serves the COM classes of a table, and enters them in the registry or removes them.
 * getClassObject finds an entry by its class identifier and wraps it in a ClassFactory, which
 * calls the entry's create function for each new object. Registration writes the class's keys
 * first and then, for an entry with a filterSetup, tells the filter mapper. A factory refers to
 * its entry without copying it, so the table must outlive the factories.
 */
#include "filter/dshow/com_server.h"

#include <algorithm>

#include "filter/dshow/registry_key.h"
#include "kernel/base/thread_settings.h"

namespace vexo {
namespace {

class ClassFactory final : public SimpleObject<IClassFactory> {
 public:
  explicit ClassFactory(const CFactoryTemplate& served) : served_(served) {}

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID id, void** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    // An aggregating object must receive the new object's own IUnknown, because the other
    // interfaces pass their QueryInterface on to the outer object.
    if (outer && id != IID_IUnknown) return E_NOINTERFACE;
    return comGuarded([&] {
      ComPtr<IUnknown> object;
      const HRESULT created = served_.create(outer, object);
      // The query adds the caller's reference and object drops its own on return, so an object
      // that lacks the interface is destroyed here.
      return FAILED(created) ? created : object->QueryInterface(id, result);
    });
  }

  STDMETHODIMP LockServer(BOOL lock) override {
    lock ? ModuleReference::add() : ModuleReference::remove();
    return S_OK;
  }

 private:
  const CFactoryTemplate& served_;
};

std::wstring classKeyPath(const CFactoryTemplate& entry) {
  wchar_t id[CHARS_IN_GUID];
  StringFromGUID2(entry.classId, id, CHARS_IN_GUID);
  return std::wstring(L"CLSID\\") + id;
}

// The thread that registers a server need not have started COM.
template <class Action>
HRESULT withFilterMapper(Action action) {
  // S_FALSE, for a thread that had already started COM, is a success and needs its CoUninitialize
  // too. A failure because the thread uses another threading mode must not be balanced, and the
  // mapper can still be created.
  const HRESULT started = CoInitialize(nullptr);
  const ScopeExit stop([&] {
    if (SUCCEEDED(started)) CoUninitialize();
  });
  // Declared after the scope exit, so the mapper is released before CoUninitialize runs.
  ComPtr<IFilterMapper2> mapper;
  const HRESULT result =
      CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(mapper.put()));
  return FAILED(result) ? result : action(*mapper.get());
}

HRESULT registerClass(const CFactoryTemplate& entry, const std::wstring& server) {
  RegistryKey classKey, serverKey;
  LSTATUS status = classKey.create(HKEY_CLASSES_ROOT, classKeyPath(entry).c_str());
  if (status == ERROR_SUCCESS) status = classKey.write(nullptr, entry.name);
  if (status == ERROR_SUCCESS) status = serverKey.create(classKey.get(), L"InprocServer32");
  if (status == ERROR_SUCCESS) status = serverKey.write(nullptr, server.c_str());
  if (status == ERROR_SUCCESS) status = serverKey.write(L"ThreadingModel", L"Both");
  // A status of ERROR_SUCCESS converts to S_OK, so a class that is no filter ends here with
  // success.
  if (status != ERROR_SUCCESS || !entry.filterSetup) return HRESULT_FROM_WIN32(status);
  return withFilterMapper([&](IFilterMapper2& mapper) {
    return mapper.RegisterFilter(entry.classId, entry.name, nullptr, nullptr, nullptr, entry.filterSetup);
  });
}

HRESULT unregisterClass(const CFactoryTemplate& entry) {
  if (entry.filterSetup) {
    // The mapper's answer is dropped, so that a filter it does not know still has its registry
    // keys removed below.
    withFilterMapper([&](IFilterMapper2& mapper) { return mapper.UnregisterFilter(nullptr, nullptr, entry.classId); });
  }
  const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, classKeyPath(entry).c_str());
  return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

}  // namespace

HRESULT getClassObject(std::span<const CFactoryTemplate> classes, REFCLSID classId, REFIID id, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  const auto entry = std::ranges::find_if(classes, [&](const auto& each) { return each.classId == classId; });
  if (entry == classes.end()) return CLASS_E_CLASSNOTAVAILABLE;
  ComPtr<IClassFactory> factory;
  const HRESULT created = giveNewObject<ClassFactory>(factory.put(), *entry);
  return FAILED(created) ? created : factory->QueryInterface(id, result);
}

HRESULT registerClasses(std::span<const CFactoryTemplate> classes) {
  const std::wstring server = moduleFileName();
  if (server.empty()) return HRESULT_FROM_WIN32(GetLastError());
  for (const CFactoryTemplate& entry : classes) {
    if (const HRESULT result = registerClass(entry, server); FAILED(result)) return result;
  }
  return S_OK;
}

HRESULT unregisterClasses(std::span<const CFactoryTemplate> classes) {
  for (const CFactoryTemplate& entry : classes) {
    if (const HRESULT result = unregisterClass(entry); FAILED(result)) return result;
  }
  return S_OK;
}

std::wstring moduleFileName() {
  constexpr DWORD kCapacity = 2 * MAX_PATH;
  wchar_t name[kCapacity];
  const DWORD length = GetModuleFileNameW(toolkitModule(), name, kCapacity);
  // A name that does not fit returns the capacity, 520, and is given up as empty rather than
  // passed on cut short. The longest that fits has 519 characters and a terminator.
  return {name, length < kCapacity ? length : 0};
}

HRESULT loadTypeLibrary(ComPtr<ITypeLib>& library) {
  const std::wstring name = moduleFileName();
  // REGKIND_NONE loads the library without registering it.
  return name.empty() ? HRESULT_FROM_WIN32(GetLastError()) : LoadTypeLibEx(name.c_str(), REGKIND_NONE, library.put());
}

}  // namespace vexo
