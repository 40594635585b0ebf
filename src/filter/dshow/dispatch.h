// IDispatch for a dual interface, served from this module's type library.
#pragma once

#include <mutex>

#include "filter/dshow/com_server.h"
#include "platform/thread.h"

namespace vexo {

// For an interface that the library does not describe, every call but GetTypeInfoCount gives the lookup's error.
template <class Interface>
class Dispatch : public Interface {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override { return giveValue(1, count); }

  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    // GetTypeInfoCount promises one description, so 0 is the sole index.
    if (index != 0) return TYPE_E_ELEMENTNOTFOUND;
    const HRESULT loaded = loadTypeInfo();
    return FAILED(loaded) ? loaded : giveValue(typeInfo_.share(), info);
  }

  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    const HRESULT loaded = loadTypeInfo();
    return FAILED(loaded) ? loaded : typeInfo_->GetIDsOfNames(names, count, ids);
  }

  STDMETHODIMP Invoke(DISPID member, REFIID id, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                      EXCEPINFO* exception, UINT* badArgument) override {
    if (id != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (const HRESULT loaded = loadTypeInfo(); FAILED(loaded)) return loaded;
    // The type information calls through Interface's own method table. An object may have several
    // dispatch bases, so the pointer must be to this one.
    return typeInfo_->Invoke(static_cast<Interface*>(this), member, flags, parameters, result, exception, badArgument);
  }

 private:
  // Loads the description at the first call that needs it and keeps it. After a failure typeInfo_
  // stays null, so the next call tries again.
  HRESULT loadTypeInfo() {
    const std::lock_guard lock(loadLock_);
    if (typeInfo_) return S_OK;
    // Building the module's file name can throw, and no exception may cross a COM method.
    return comGuarded([&] {
      ComPtr<ITypeLib> library;
      const HRESULT loaded = loadTypeLibrary(library);
      return FAILED(loaded) ? loaded : library->GetTypeInfoOfGuid(__uuidof(Interface), typeInfo_.put());
    });
  }

  // These belong to one base, not to the whole object: CDICOMWrt, with three Dispatch bases, has
  // three locks and three descriptions.
  platform::CriticalSection loadLock_;
  ComPtr<ITypeInfo> typeInfo_;
};

}  // namespace vexo
