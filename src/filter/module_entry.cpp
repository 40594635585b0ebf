// The DLL's entry point and its four COM server exports.
#include "dicom/base/allocator.h"
#include "dicom/tables/table.h"
#include "filter/dicom_writer.h"
#include "filter/dshow/com_server.h"
#include "filter/pages/pages.h"
#include "filter/settings/stored_settings.h"
#include "geometry/region/startup.h"
#include "kernel/base/thread_slots.h"

namespace vexo {
namespace {

// At this merit the graph builder never adds the filter on its own.
constexpr DWORD kMerit = 0x200000;

const REGPINTYPES kAnyVideo{&MEDIATYPE_Video, &GUID_NULL};
wchar_t pinName[] = L"Input";
const REGFILTERPINS kInputPin{.strName = pinName,
                              .clsConnectsToFilter = &GUID_NULL,
                              .strConnectsToPin = L"Output",
                              .nMediaTypes = 1,
                              .lpMediaType = &kAnyVideo};
const REGFILTER2 kFilterSetup{1, kMerit, {{1, &kInputPin}}};

const CFactoryTemplate kClasses[] = {
    {L"VEXO DICOM Writer", __uuidof(DICOMWrt), CDICOMWrt::CreateInstance, &kFilterSetup},
    {L"VEXO DICOM Writer Property Page", CLSID_DICOMWrtMainPage, createMainPage},
    {L"VEXO DICOM Writer Compression Property Page", CLSID_DICOMWrtCompressionPage, createCompressionPage},
    {L"VEXO DICOM Writer About Property Page", CLSID_DICOMWrtAboutPage, createAboutPage},
};

void registerTypeLibrary() {
  std::wstring path = moduleFileName();
  ComPtr<ITypeLib> library;
  if (SUCCEEDED(loadTypeLibrary(library)) && SUCCEEDED(RegisterTypeLib(library.get(), path.data(), nullptr))) return;
  MessageBoxA(nullptr, ("Failed to register type library: " + narrow(path.c_str())).c_str(), "Error", MB_OK);
}

// Only the locale and the platform that the library was registered with find its entries.
void unregisterTypeLibrary() {
  ComPtr<ITypeLib> library;
  TLIBATTR* attributes = nullptr;
  if (FAILED(loadTypeLibrary(library)) || FAILED(library->GetLibAttr(&attributes))) return;
  UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                    attributes->syskind);
  library->ReleaseTLibAttr(attributes);
}

bool start(HINSTANCE module) {
  dcmSetMemoryMode(DCM_MEMORY_GLOBAL);
  dcmLoadTables();
  return imgSetModuleHandle(module);
}

}  // namespace
}  // namespace vexo

using namespace vexo;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* processIsEnding) {
  if (reason == DLL_PROCESS_ATTACH) return guarded(false, [&] { return start(module); });
  // When the process ends, its other threads have been killed, perhaps with a lock in hand.
  if (reason == DLL_PROCESS_DETACH && !processIsEnding) imgCleanupThreadSlots(TRUE);
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID id, void** result) {
  return getClassObject(kClasses, classId, id, result);
}

STDAPI DllCanUnloadNow() { return ModuleReference::any() ? S_FALSE : S_OK; }

STDAPI DllRegisterServer() {
  return comGuarded([] {
    registerTypeLibrary();
    writeVersionValue();
    return registerClasses(kClasses);
  });
}

STDAPI DllUnregisterServer() {
  return comGuarded([] {
    deleteVersionValue();
    unregisterTypeLibrary();
    return unregisterClasses(kClasses);
  });
}
