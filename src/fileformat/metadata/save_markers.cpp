/*
 * Copies marker collections into and out of the calling thread's state, so neither side holds the
 * other's memory.
 */
#include "fileformat/metadata/save_markers.h"

#include <utility>

#include "fileformat/state/thread_state.h"

namespace vexo {

int32_t WINAPI fmtSetSaveMarkers(const MarkerCollection* markers, uint32_t) {
  MarkerCollection* copy = nullptr;
  const int32_t code = fmtCopyMarkers(&copy, markers);
  // After a failed copy this stores null, so the old collection goes even then.
  fmtFreeMarkers(std::exchange(fmtGetThreadState()->saveMarkers, copy));
  return code;
}

int32_t WINAPI fmtGetSaveMarkers(MarkerCollection** out, uint32_t) {
  return fmtCopyMarkers(out, fmtGetThreadState()->saveMarkers);
}

}  // namespace vexo
