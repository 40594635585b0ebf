#pragma once

#include <mutex>

#include "filter/dshow/com.h"
#include "filter/dshow/directshow.h"
#include "platform/thread.h"

namespace vexo {

// IMediaSeeking and IMediaPosition for a sink: the platform's own object, aggregated on first use, passes every call
// to the pin upstream.
class CPosPassThru {
 public:
  HRESULT query(IUnknown* controlling, IPin* inputPin, REFIID id, void** result) {
    const std::lock_guard lock(creationLock_);
    if (!inner_) {
      ComPtr<IUnknown> created;
      ComPtr<ISeekingPassThru> setup;
      HRESULT made =
          CoCreateInstance(CLSID_SeekingPassThru, controlling, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(created.put()));
      if (SUCCEEDED(made)) made = created->QueryInterface(IID_PPV_ARGS(setup.put()));
      if (SUCCEEDED(made)) made = setup->Init(FALSE, inputPin);
      if (FAILED(made)) return made;
      inner_ = created;
    }
    return inner_->QueryInterface(id, result);
  }

 private:
  platform::CriticalSection creationLock_;
  ComPtr<IUnknown> inner_;
};

}  // namespace vexo
