// The row callbacks that a load hands to its filter: they crop, convert and store what it delivers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "fileformat/load/load.h"
#include "fileformat/row_recoder.h"
#include "kernel/bitmap/clone.h"

namespace vexo::fileformat {

// One page's load. Its address is the callbacks' user data.
struct LoadState {
  BitmapDesc* target;
  uint32_t flags;
  RowCallback callback;
  UserData userData;
  FileInfo* info;
  LoadOptions options;

  OwnedBitmap source;  // where the filter describes its rows; it gets pixels only when they must be turned
  int32_t bitsPerPixel = 0;
  int32_t shownWidth = 0;
  int32_t shownHeight = 0;
  RECT area{};  // what is loaded, of the picture as it is shown
  bool hasRect = false;
  bool turns = false;
  uint32_t replayFlags = 0;

  // From the first rows on.
  bool started = false;
  RECT window{};                      // the area among the stored rows and columns
  std::optional<RowRecoder> recoder;  // none when the rows are in the target's format
  std::vector<uint8_t> row;
  int32_t rowsLeft = 0;
};

// It gives ROWS_COMPLETE once it has all the rows of a rectangle.
int32_t WINAPI fmtStoreRows(FileInfo* info, BitmapDesc* source, uint8_t* rows, uint32_t rowFlags, int32_t firstRow,
                            int32_t rowCount, UserData state);

// For a picture that must be turned: the first gathers its rows, and the second turns them and stores them.
int32_t WINAPI fmtCollectRows(FileInfo* info, BitmapDesc* source, uint8_t* rows, uint32_t rowFlags, int32_t firstRow,
                              int32_t rowCount, UserData state);
int32_t fmtReplayRows(LoadState* state);

}  // namespace vexo::fileformat
