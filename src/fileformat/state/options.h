// The option records of loads and saves. A new record holds its defaults.
//
// Most of their values mean something to the filters alone; the layer stores them and hands them on.
#pragma once

#include <cstdint>

#include "dicom/codec/filter_records.h"
#include "dicom/codec/j2k_file_options.h"
#include "kernel/base/thread_settings.h"

namespace vexo {

inline constexpr uint32_t LOADOPT_KEEP_PERSPECTIVE = 0x10;        // pixels and sizes stay as the file stores them
inline constexpr uint32_t LOADOPT_DESCRIBE_AS_STORED = 1u << 31;  // only a description does

struct LoadOptions {
  uint32_t size = sizeof(LoadOptions);
  int32_t xResolution = DEFAULT_RESOLUTION;  // of a file that states none
  int32_t yResolution = DEFAULT_RESOLUTION;
  uint32_t flags = 0;
  uint32_t passes = 0;  // a filter sees 0 unless the caller watches the rows
  int32_t page = 0;
  uint32_t filterWords[5] = {1};
};

// The flags of SaveOptions
inline constexpr uint32_t SAVEOPT_STAMP = 0x80;
inline constexpr uint32_t SAVEOPT_STAMP_FIXED_PALETTE = 0x100;
inline constexpr uint32_t SAVEOPT_REPLACE_PAGE = 0x400;
inline constexpr uint32_t SAVEOPT_INSERT_PAGE = 0x800;
inline constexpr uint32_t SAVEOPT_BITMAP_DITHER = 1 << 27;  // a depth change takes the bitmap's own dither method

inline constexpr int32_t SAVE_PAGE_AT_END = -1;

struct RenderOptions {
  uint32_t size = sizeof(RenderOptions);
  uint32_t values[23] = {1, 72, 72, 24, 4, 1};
};

#pragma pack(push, 4)
struct PageOptions {
  uint32_t size = sizeof(PageOptions);
  double top = 1.0, bottom = 1.0, left = 1.25, right = 1.25;  // margins, in inches
  double width = 8.27, height = 11.69;
};
#pragma pack(pop)

struct DpiOptions {
  uint32_t size = sizeof(DpiOptions);
  uint32_t value = 96;
};

struct DefaultColors {
  uint32_t size = sizeof(DefaultColors);
  uint32_t flags[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  COLORREF colors[8] = {0xFFFFFF, 0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
};

static_assert(sizeof(LoadOptions) == 44 && sizeof(RenderOptions) == 96 && sizeof(PageOptions) == 52);
static_assert(sizeof(DpiOptions) == 8 && sizeof(DefaultColors) == 68);

int32_t WINAPI fmtInitLoadOptions(LoadOptions* options, uint32_t size);
int32_t WINAPI fmtInitSaveOptions(SaveOptions* options, uint32_t size);

// The defaults, with the page of the save options, which may be null.
void WINAPI fmtLoadOptionsFromSave(LoadOptions* options, const SaveOptions* saveOptions);

// The calling thread's records. A setter that is given null restores the defaults.
int32_t WINAPI fmtGetRenderOptions(RenderOptions* out, uint32_t size);
int32_t WINAPI fmtSetRenderOptions(const RenderOptions* options);
int32_t WINAPI fmtGetPageOptions(PageOptions* out, uint32_t size);
int32_t WINAPI fmtSetPageOptions(const PageOptions* options);
int32_t WINAPI fmtGetDpiOptions(DpiOptions* out, uint32_t size);
int32_t WINAPI fmtSetDpiOptions(const DpiOptions* options);
int32_t WINAPI fmtGetJ2kFileOptions(J2kFileOptions* out, uint32_t size);
int32_t WINAPI fmtSetJ2kFileOptions(const J2kFileOptions* options);
int32_t WINAPI fmtGetDefaultJ2kFileOptions(J2kFileOptions* out, uint32_t size);

namespace fileformat {

// Every function of the layer takes null for the defaults.
template <class Options>
const Options& orDefault(const Options* options) {
  static constexpr Options kDefaults{};
  return options ? *options : kDefaults;
}

template <class Options>
bool hasWrongSize(const Options* options) {
  return options && options->size != sizeof(Options);
}

}  // namespace fileformat
}  // namespace vexo
