// The two enumerators of a sink: its pins, and the media types that it prefers, which are none.
#pragma once

#include "filter/dshow/directshow.h"

namespace vexo {

class CBaseFilter;

HRESULT enumeratePins(CBaseFilter& filter, IEnumPins** result);
HRESULT enumerateNoMediaTypes(IEnumMediaTypes** result);

}  // namespace vexo
