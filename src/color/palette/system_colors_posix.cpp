/*
 * Answers without GDI: no static colours, and a refusal for every palette handle.
 */
#include "color/palette/system_colors.h"
#include "platform/result.h"

namespace vexo {

uint32_t WINAPI clrGetStaticSystemColors(RGBQUAD*, uint32_t) { return 0; }

int32_t WINAPI clrGetPaletteHandleEntries(RGBQUAD**, HPALETTE, uint32_t*) { return ERR_INVALID_PARAMETER; }

}  // namespace vexo
