// IPersistStream for a filter: a version, then the filter's own record.
#pragma once

#include <atomic>

#include "filter/dshow/com.h"

namespace vexo {

class CPersistStream : public IPersistStream {
 public:
  STDMETHODIMP IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  STDMETHODIMP Load(IStream* stream) override;
  STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override;
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;

 protected:
  ~CPersistStream() = default;

  void markDirty() { dirty_ = true; }

  virtual uint32_t GetSoftwareVersion() = 0;
  virtual uint32_t SizeMax() = 0;
  virtual HRESULT WriteToStream(IStream& stream) = 0;
  virtual HRESULT ReadFromStream(IStream& stream) = 0;

  // A stream may report success for fewer bytes than asked. These do not.
  static HRESULT readExactly(IStream& stream, void* buffer, ULONG size);
  static HRESULT writeExactly(IStream& stream, const void* buffer, ULONG size);

 private:
  std::atomic<bool> dirty_ = false;
};

}  // namespace vexo
