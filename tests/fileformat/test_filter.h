// A format filter that does as a test tells it, in the place of every filter but the DICOM plug-in.
#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "fileformat/detection/info_context.h"
#include "fileformat/formats.h"
#include "fileformat/load/load_context.h"
#include "fileformat/memory/memory_operations.h"
#include "fileformat/metadata/metadata_contexts.h"
#include "support/bitmaps.h"

namespace vexo::test {

inline constexpr uint32_t kDesc = sizeof(BitmapDesc);
inline constexpr uint32_t kAllocateAndStore = LOADFILE_ALLOCATE | LOADFILE_STORE;
inline constexpr int32_t kFilterFailure = -77;

// At the end of each test every file has been closed, and every filter released.
class WithTestFilter : public testing::Test {
 public:
  WithTestFilter();
  ~WithTestFilter() override;

  // Gives an entry of all filters this behaviour.
  template <FilterEntry FilterRecord::*entry, class Context>
  void on(std::function<int32_t(Context&)> behaviour) {
    static std::function<int32_t(Context&)> current;
    current = std::move(behaviour);
    plant(entry, [](void* context) WINAPI { return current(*static_cast<Context*>(context)); });
  }
  static void plant(FilterEntry FilterRecord::*entry, FilterEntry function);

  // The code of the filter that is being called.
  static std::string running();

  void setFile(std::string_view bytes) const { dir.writeText("picture.file", bytes); }

  // Makes the file one that shows this picture, on each of its pages.
  void serve(const BitmapDesc& picture);

  ScratchDir dir;
  const std::string path = dir.path("picture.file");
  const char* const file = path.c_str();

  // What fltInfo does
  std::string trials;
  std::string knownTo = "BMP";
  int32_t format = FMT_BMP;
  int32_t pages = 1;

  // What fltLoad does
  struct Delivery {
    int32_t batch = 1;
    bool runs = false;
    bool bottomUp = false;
    uint32_t crops = 0;             // row flags
    int32_t endsAfter = INT32_MAX;  // rows, counted through all pages
    int32_t endsWith = kFilterFailure;
  } delivery;
  int32_t rowsDelivered = 0;

 private:
  int32_t describe(InfoFilterContext& context);
  int32_t load(LoadContext& context);

  const BitmapDesc* picture_ = nullptr;
};

}  // namespace vexo::test
