// Owners for what COM hands out, and the conversions between its strings and the 8-bit code page.
#pragma once

#include <ole2.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/guard.h"

namespace vexo {

// Holds one reference.
template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(Interface* borrowed) : pointer_(borrowed) {
    if (pointer_) pointer_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.pointer_) {}
  ComPtr(ComPtr&& other) noexcept : pointer_(other.release()) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() {
    if (pointer_) pointer_->Release();
  }

  explicit operator bool() const { return pointer_ != nullptr; }
  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }
  Interface* release() { return std::exchange(pointer_, nullptr); }

  // A further reference, which is the caller's to release.
  Interface* share() const { return ComPtr(*this).release(); }

  // For a call that hands out a reference.
  Interface** put() {
    *this = {};
    return &pointer_;
  }

 private:
  Interface* pointer_ = nullptr;
};

// Empty when there is no object or it lacks the interface.
template <class Interface>
ComPtr<Interface> queryInterface(IUnknown* object) {
  ComPtr<Interface> result;
  if (object) object->QueryInterface(IID_PPV_ARGS(result.put()));
  return result;
}

// Answers a QueryInterface.
template <class Interface>
HRESULT handOut(Interface* answer, void** result) {
  answer->AddRef();
  *result = answer;
  return S_OK;
}

// Answers a getter.
template <class Value>
HRESULT giveValue(std::type_identity_t<Value> value, Value* result, HRESULT withoutPointer = E_POINTER) {
  if (!result) return withoutPointer;
  *result = value;
  return S_OK;
}

// Runs the body of a COM method.
template <class Body>
HRESULT comGuarded(Body&& body) noexcept {
  return guarded(E_OUTOFMEMORY, std::forward<Body>(body));
}

using Bstr = Owned<BSTR, SysFreeString>;

// These hand a copy of the text to the caller: as a BSTR, or in the task allocator's memory.
HRESULT giveBstr(std::wstring_view text, BSTR* result);
HRESULT giveTaskString(std::wstring_view text, LPWSTR* result);

// A null text is empty.
std::string narrow(const wchar_t* text);
std::wstring widen(std::string_view text);

}  // namespace vexo
