// Takes the input as a file to detect, describe and load, as marker segments, and as steps on a memory file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fileformat/detection/file_info.h"
#include "fileformat/load/load.h"
#include "fileformat/memory/memory_operations.h"
#include "fileformat/metadata/markers.h"
#include "kernel/bitmap/clone.h"
#include "platform/bytes.h"
#include "platform/global_memory.h"

namespace {

using namespace vexo;
using Input = std::span<const uint8_t>;

// Work grows with the picture that a header declares, and a larger one shows nothing new.
constexpr int64_t kMaxPixels = 1 << 14;

// Aborting ends the process, which libFuzzer reports as a crash on this input. Unlike assert, the
// check remains when NDEBUG is defined.
void require(bool holds) {
  if (!holds) std::abort();
}

// Needs at least one byte, because the last one picks the load depth and the comment to read. A
// last byte of 6 gives 6 % 4 = 2, so the load asks for depth 8.
void readAsFile(Input input) {
  const auto size = static_cast<uint32_t>(input.size());
  FileInfo info;
  const int32_t code = fmtGetMemoryFileInfo(input.data(), &info, sizeof info, size, 0, nullptr);
  // The width is widened before the multiplication, so a large declared picture cannot overflow 32
  // bits and slip under the limit.
  if (code == SUCCESS && int64_t{info.width} * info.height <= kMaxPixels) {
    constexpr int32_t kDepths[] = {0, 4, 8, 24};
    OwnedBitmap bitmap;
    fmtLoadFromMemory(input.data(), bitmap.get(), sizeof(BitmapDesc), kDepths[input.back() % 4], 4, size, nullptr,
                      nullptr);
    uint8_t text[8];
    fmtReadMemoryComment(input.data(), input.back() % 32, text, sizeof text, size, nullptr);
  }
  // Checked whether or not the input was recognised: a failed load must also put the default open
  // callback back and leave no filter record in use.
  require(threadSettings().fileCallbacks.openCallback == imgDefaultOpen);
  require(std::ranges::none_of(filterTable().records, &FilterRecord::useCount));
}

void readAsMarkers(Input input) {
  // The cast is there because the field is not const; this collection serves purely as the source
  // of the copy.
  const MarkerCollection raw{.size = static_cast<uint32_t>(input.size()), .data = const_cast<uint8_t*>(input.data())};
  MarkerCollection* markers = nullptr;
  require(fmtCopyMarkers(&markers, &raw) == SUCCESS);
  uint32_t count = 0;
  if (fmtCountMarkers(markers, &count) == SUCCESS) {
    // There are count + 1 places to insert, the last being after the final marker. With 3 markers
    // and a last byte of 7, 7 % 4 = 3 appends.
    const uint32_t position = input.back() % (count + 1);
    const uint32_t mended = markers->size;
    const uint8_t added[] = {1, 2, 3};
    uint8_t read[sizeof added] = {};
    uint32_t code = 0;
    uint32_t length = sizeof read;
    require(fmtInsertMarkerAt(markers, position, 0xE1, sizeof added, added) == SUCCESS);
    require(fmtGetMarker(markers, position, &code, &length, read) == SUCCESS && std::ranges::equal(read, added));
    // Deleting what was just inserted must bring back the size noted before the insertion.
    require(fmtDeleteMarkerAt(markers, position) == SUCCESS && markers->size == mended);
    require(fmtDeleteMarkers(markers, 0xFE, input.back() % 3) == SUCCESS);
  }
  fmtFreeMarkers(markers);
}

// The memory file must behave as a vector does.
void runAsFileSteps(Input input) {
  constexpr int kMaxSteps = 32;
  MemoryFile memory;
  fmtOpenGlobalMemoryFile(&memory, nullptr);
  const FileHandle file = imgOpenFile("", OPEN_READ_WRITE | OPEN_TRUNCATE, 0);
  std::vector<uint8_t> model;
  size_t position = 0;
  ByteReader steps(input);
  for (int step = 0; step < kMaxSteps && !steps.atEnd(); ++step) {
    // One byte holds both the operation and its argument: 7 % 3 = 1 means a write, of 7 / 3 + 1 =
    // 3 bytes.
    const uint8_t kind = steps.byte();
    if (kind % 3 == 0) {
      const int32_t reached = imgSeekFile(file, steps.little<int16_t>(), kind / 3 % 4);
      // A refused seek leaves the position as it was; an accepted one may lie beyond the end of
      // the model.
      if (reached >= 0) position = reached;
    } else if (kind % 3 == 1) {
      const Input data = steps.take(kind / 3 + 1);
      // The copy below indexes model[position], which exists only if at least one byte is written.
      if (data.empty()) break;
      require(imgWriteFile(file, data.data(), static_cast<uint32_t>(data.size())) == std::ssize(data));
      // With 2 bytes in the model and position 5, writing 3 resizes it to 8 and zeroes bytes 2 to
      // 4, so the file must fill gaps with zeros too. The maximum keeps a write in the middle from
      // cutting the tail.
      model.resize(std::max(model.size(), position + data.size()));
      std::ranges::copy(data, &model[position]);
      position += data.size();
    } else {
      uint8_t read[UINT8_MAX];
      const int32_t count = imgReadFile(file, read, kind);
      if (count <= 0) continue;
      // A short read is accepted, but what it returns must lie inside the model and match it.
      require(position + count <= model.size() && std::equal(read, read + count, &model[position]));
      position += count;
    }
  }
  imgCloseFile(file);
  HGLOBAL block = nullptr;
  uint32_t size = 0;
  fmtCloseMemoryFile(&memory, &block, &size, SUCCESS);
  const platform::MovableBlock owner(block);
  require(size == model.size());
  // An empty file has nothing to compare, so its block, which may be null, is not locked.
  if (size > 0) require(std::equal(model.begin(), model.end(), static_cast<uint8_t*>(platform::lockMovable(block))));
}

}  // namespace

// Empty input is turned away here because the readers call input.back() unchecked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  readAsFile({data, size});
  readAsMarkers({data, size});
  runAsFileSteps({data, size});
  return 0;
}
