// The three property pages, as the class factory and GetPages know them.
#pragma once

#include "filter/dshow/com.h"

namespace vexo {

inline constexpr CLSID CLSID_DICOMWrtMainPage{
    0x349E61E6, 0x3AF3, 0x4437, {0x95, 0xBE, 0xB5, 0x8D, 0xA3, 0x3A, 0x64, 0x92}};
inline constexpr CLSID CLSID_DICOMWrtCompressionPage{
    0x8FB22A9E, 0xBF0B, 0x409B, {0xBD, 0xE5, 0x36, 0xB2, 0x56, 0x63, 0xD1, 0x43}};
inline constexpr CLSID CLSID_DICOMWrtAboutPage{
    0xAA022E97, 0x15D1, 0x479D, {0x87, 0x0B, 0x4D, 0x3B, 0x67, 0x7D, 0xA3, 0x10}};

HRESULT createMainPage(IUnknown* outer, ComPtr<IUnknown>& ownUnknown);
HRESULT createCompressionPage(IUnknown* outer, ComPtr<IUnknown>& ownUnknown);
HRESULT createAboutPage(IUnknown* outer, ComPtr<IUnknown>& ownUnknown);

}  // namespace vexo
