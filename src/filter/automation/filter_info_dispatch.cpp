// What IFilterInfoDisp tells about the input pin, whose index is 0.
#include "filter/dicom_writer.h"

namespace vexo {

template <class Field>
HRESULT CDICOMWrt::getConnected(LONG index, Field BITMAPINFOHEADER::*field, LONG* value) {
  constexpr LONG kNotConnected = -1;
  if (index != 0) return E_INVALIDARG;
  const auto format = filter_.inputPin().connectedFormat();
  return giveValue(format ? format->header.*field : kNotConnected, value);
}

STDMETHODIMP CDICOMWrt::GetInputPinName(LONG index, BSTR* name) {
  return index == 0 ? giveBstr(filter_.inputPin().name(), name) : E_INVALIDARG;
}

STDMETHODIMP CDICOMWrt::IsInputPinConnected(LONG index, VARIANT_BOOL* connected) {
  if (index != 0) return E_INVALIDARG;
  return giveValue(filter_.inputPin().connectedFormat() ? VARIANT_TRUE : VARIANT_FALSE, connected);
}

STDMETHODIMP CDICOMWrt::GetInputPinKind(LONG index, LONG* kind) {
  constexpr LONG kVideoPin = 1;
  return index == 0 ? giveValue(kVideoPin, kind, E_INVALIDARG) : E_INVALIDARG;
}

STDMETHODIMP CDICOMWrt::GetConnectedWidth(LONG index, LONG* width) {
  return getConnected(index, &BITMAPINFOHEADER::biWidth, width);
}

STDMETHODIMP CDICOMWrt::GetConnectedHeight(LONG index, LONG* height) {
  return getConnected(index, &BITMAPINFOHEADER::biHeight, height);
}

STDMETHODIMP CDICOMWrt::GetConnectedBitCount(LONG index, LONG* bitCount) {
  return getConnected(index, &BITMAPINFOHEADER::biBitCount, bitCount);
}

}  // namespace vexo
