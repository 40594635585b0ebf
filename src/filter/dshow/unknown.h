// Identity and lifetime of our COM objects, aggregated or not.
#pragma once

#include <atomic>

#include "filter/dshow/com.h"

namespace vexo {

// Keeps the module loaded: every live object holds one, and so does each IClassFactory::LockServer.
class ModuleReference {
 public:
  ModuleReference() { add(); }
  ModuleReference(const ModuleReference&) = delete;
  ModuleReference& operator=(const ModuleReference&) = delete;
  ~ModuleReference() { remove(); }

  static void add() { ++count; }
  static void remove() { --count; }
  static bool any() { return count != 0; }

 private:
  static inline std::atomic<LONG> count = 0;
};

// An object's own IUnknown. Only its creator sees it, which is the outer object when there is one. The object starts
// with one reference and deletes itself after the last.
class CUnknown {
 public:
  explicit CUnknown(IUnknown* outer) : controlling_(outer ? outer : &own_) {}
  virtual ~CUnknown() = default;

  IUnknown* ownUnknown() { return &own_; }
  IUnknown* controllingUnknown() const { return controlling_; }

 protected:
  // Asked for every interface but IUnknown, with *result already null.
  virtual HRESULT NonDelegatingQueryInterface(REFIID id, void** result) = 0;

 private:
  ULONG NonDelegatingAddRef() { return ++references_; }

  ULONG NonDelegatingRelease() {
    if (const ULONG left = --references_; left != 0) return left;
    references_ = 1;  // so that a reference taken and dropped during destruction does not delete twice
    delete this;
    return 0;
  }

  struct OwnUnknown final : IUnknown {
    explicit OwnUnknown(CUnknown& whose) : object(whose) {}

    STDMETHODIMP QueryInterface(REFIID id, void** result) override {
      if (!result) return E_POINTER;
      *result = nullptr;
      return id == IID_IUnknown ? handOut<IUnknown>(this, result) : object.NonDelegatingQueryInterface(id, result);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return object.NonDelegatingAddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return object.NonDelegatingRelease(); }

    CUnknown& object;
  };

  ModuleReference module_;
  OwnUnknown own_{*this};
  IUnknown* controlling_;
  std::atomic<ULONG> references_ = 1;
};

// Interfaces whose identity and lifetime are another object's.
template <class... Interfaces>
class Delegating : public Interfaces... {
 public:
  explicit Delegating(IUnknown* controlling) : delegate_(controlling) {}

  STDMETHODIMP QueryInterface(REFIID id, void** result) override { return delegate_->QueryInterface(id, result); }
  STDMETHODIMP_(ULONG) AddRef() override { return delegate_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return delegate_->Release(); }

 private:
  IUnknown* delegate_;
};

template <class... Interfaces>
class ComObject : public CUnknown, public Delegating<Interfaces...> {
 public:
  explicit ComObject(IUnknown* outer = nullptr) : CUnknown(outer), Delegating<Interfaces...>(controllingUnknown()) {}
};

// An object that has one interface.
template <class Interface>
class SimpleObject : public ComObject<Interface> {
 public:
  using ComObject<Interface>::ComObject;

 protected:
  HRESULT NonDelegatingQueryInterface(REFIID id, void** result) override {
    return id == __uuidof(Interface) ? handOut<Interface>(this, result) : E_NOINTERFACE;
  }
};

// Creates an object that is not aggregated, and hands its first reference to the caller.
template <class Object, class Interface, class... Arguments>
HRESULT giveNewObject(Interface** result, Arguments&&... arguments) {
  if (!result) return E_POINTER;
  *result = nullptr;
  return comGuarded([&] {
    *result = new Object(std::forward<Arguments>(arguments)...);
    return S_OK;
  });
}

}  // namespace vexo
