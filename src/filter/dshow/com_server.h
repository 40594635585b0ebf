// A table of COM classes, served by a class factory and entered in the registry.
#pragma once

#include <span>

#include "filter/dshow/directshow.h"
#include "filter/dshow/unknown.h"

namespace vexo {

struct CFactoryTemplate {
  const wchar_t* name;
  const CLSID& classId;
  HRESULT (*create)(IUnknown* outer, ComPtr<IUnknown>& ownUnknown);
  const REGFILTER2* filterSetup;  // null for a class that is no filter
};

template <class Object>
HRESULT createObject(IUnknown* outer, ComPtr<IUnknown>& ownUnknown) {
  *ownUnknown.put() = (new Object(outer))->ownUnknown();
  return S_OK;
}

HRESULT getClassObject(std::span<const CFactoryTemplate> classes, REFCLSID classId, REFIID id, void** result);

// Unregistering what is not registered succeeds.
HRESULT registerClasses(std::span<const CFactoryTemplate> classes);
HRESULT unregisterClasses(std::span<const CFactoryTemplate> classes);

// The file that this module was loaded from. Empty on failure, with the reason in GetLastError.
std::wstring moduleFileName();

// The type library among this module's resources.
HRESULT loadTypeLibrary(ComPtr<ITypeLib>& library);

}  // namespace vexo
