#include "fileformat/detection/raw_info.h"

#include <span>

#include "fileformat/detection/file_info.h"
#include "fileformat/formats.h"
#include "fileformat/read_handle.h"
#include "fileformat/state/thread_state.h"
#include "kernel/descriptor/dimensions.h"
#include "platform/text.h"

namespace vexo {
namespace {

struct LayoutMeaning {
  uint32_t flag;
  uint32_t value;
};

// The first that is set counts.
constexpr LayoutMeaning kPerspectives[] = {
    {RAW_TOP_LEFT, PERSP_TOP_LEFT},         {RAW_RIGHT_TOP, PERSP_RIGHT_TOP}, {RAW_BOTTOM_RIGHT, PERSP_BOTTOM_RIGHT},
    {RAW_LEFT_BOTTOM, PERSP_LEFT_BOTTOM},   {RAW_LEFT_TOP, PERSP_LEFT_TOP},   {RAW_TOP_RIGHT, PERSP_TOP_RIGHT},
    {RAW_RIGHT_BOTTOM, PERSP_RIGHT_BOTTOM},
};
constexpr LayoutMeaning kOrders[] = {
    {RAW_ORDER_RGB, PIXORDER_RGB}, {RAW_ORDER_GRAY, PIXORDER_GRAY}, {RAW_ORDER_WIDE_RGB, PIXORDER_WIDE_RGB}};

uint32_t meaningOf(uint32_t layout, std::span<const LayoutMeaning> meanings, uint32_t otherwise) {
  for (const LayoutMeaning& meaning : meanings) {
    if (layout & meaning.flag) return meaning.value;
  }
  return otherwise;
}

int32_t askCallback(const char* name, RawInfoRecord& record) {
  if (!fmtGetThreadState()->rawInfoCallback) return ERR_INVALID_FORMAT;
  fileformat::ReadHandle file;
  return file.open(name) ? fmtCallRawInfoCallback(file.get(), &record) : ERR_FILE_OPEN;
}

}  // namespace

const char* fileformat::rawCompressionName(int32_t format) {
  switch (format) {
    case FMT_FAX_G3:
    case FMT_FAX_G3_67: return "CCITT Group 3 Fax";
    case FMT_FAX_G4: return "CCITT Group 4 Fax";
    case FMT_RAW: return "None";
    case FMT_RAW_RGB: return "Raw RGB";
    case FMT_RAW_RLE4: return "Raw RLE4";
    case FMT_RAW_RLE8: return "Raw RLE8";
    case FMT_RAW_BITFIELDS: return "Raw BITFIELDS";
    case FMT_RAW_PACKBITS: return "Raw PackBits";
    case FMT_RAW_JPEG: return "Raw JPEG";
    case FMT_RAW_CCITT: return "Raw CCITT";
    default: return nullptr;
  }
}

int32_t WINAPI fmtGetRawFileInfo(const char* file, FileInfo* info) {
  if (!file || !info) return ERR_INVALID_PARAMETER;
  RawInfoRecord raw;
  if (const int32_t code = askCallback(file, raw); code != SUCCESS) return code;
  const char* compression = fileformat::rawCompressionName(raw.format);
  if (!compression) return ERR_INVALID_FORMAT;
  info->flags |= raw.format == FMT_RAW ? FILEINFO_RAW : FILEINFO_RAW | FILEINFO_COMPRESSED;
  info->format = raw.format;
  copyText(info->compression, compression);
  info->width = raw.width;
  info->height = raw.height;
  info->bitsPerPixel = raw.bitsPerPixel;
  info->viewPerspective = meaningOf(raw.layout, kPerspectives, PERSP_BOTTOM_LEFT);
  info->colorOrder = meaningOf(raw.layout, kOrders, PIXORDER_BGR);
  info->imageSize = imgCalcImageSize(raw.width, raw.height, raw.bitsPerPixel);
  info->xResolution = raw.xResolution;
  info->yResolution = raw.yResolution;
  return SUCCESS;
}

}  // namespace vexo
