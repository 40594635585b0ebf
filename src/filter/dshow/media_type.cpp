#include "filter/dshow/media_type.h"

#include <algorithm>

namespace vexo {

std::span<const uint8_t> formatBlockOf(const AM_MEDIA_TYPE& type) {
  return {type.pbFormat, type.pbFormat ? type.cbFormat : 0};
}

void deleteMediaType(AM_MEDIA_TYPE* type) {
  if (type->pUnk) type->pUnk->Release();
  CoTaskMemFree(type->pbFormat);
  CoTaskMemFree(type);
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& type) : head_(type) {
  const auto block = formatBlockOf(type);
  format_.assign(block.begin(), block.end());
  head_.pUnk = nullptr;
  head_.pbFormat = nullptr;
  head_.cbFormat = 0;
}

bool CMediaType::matches(const AM_MEDIA_TYPE& type) const {
  return type.majortype == head_.majortype && type.subtype == head_.subtype && type.formattype == head_.formattype &&
         std::ranges::equal(formatBlockOf(type), format_);
}

HRESULT CMediaType::copyTo(AM_MEDIA_TYPE& copy) const {
  copy = head_;
  if (format_.empty()) return S_OK;
  copy.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(format_.size()));
  if (!copy.pbFormat) return E_OUTOFMEMORY;
  copy.cbFormat = static_cast<ULONG>(format_.size());
  std::ranges::copy(format_, copy.pbFormat);
  return S_OK;
}

}  // namespace vexo
