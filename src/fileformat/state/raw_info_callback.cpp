#include "fileformat/state/raw_info_callback.h"

#include <utility>

#include "fileformat/state/thread_state.h"

namespace vexo {

RawInfoCallback WINAPI fmtSetRawInfoCallback(RawInfoCallback callback, UserData userData) {
  FileThreadState& state = *fmtGetThreadState();
  state.rawInfoUserData = userData;
  return std::exchange(state.rawInfoCallback, callback);
}

UserData WINAPI fmtGetRawInfoUserData() { return fmtGetThreadState()->rawInfoUserData; }

int32_t WINAPI fmtCallRawInfoCallback(FileHandle file, RawInfoRecord* out) {
  const FileThreadState& state = *fmtGetThreadState();
  if (!state.rawInfoCallback) return ERR_INVALID_FORMAT;
  return out ? state.rawInfoCallback(file, out, state.rawInfoUserData) : ERR_INVALID_PARAMETER;
}

}  // namespace vexo
