// Runs a codec that speaks the format filter interface on a file in memory.
#pragma once

#include <cstdint>

#include "dicom/codec/filter_records.h"
#include "dicom/codec/j2k_file_options.h"
#include "kernel/base/thread_settings.h"

namespace vexo {

// For a load: the caller's callback wants the rows of a bitmap in run storage expanded, one at a time.
inline constexpr uint32_t DCM_CODEC_EXPAND_ROWS = 0x010;
// The bridge's own marks lie above the caller's byte.
inline constexpr uint32_t DCM_CODEC_CALLER_FLAGS = 0x0FF;
inline constexpr uint32_t DCM_CODEC_SOURCE_ORDER = 0x100;
// For a save: the codec's rows are of another length than the bitmap's, unless it takes them as they are.
inline constexpr uint32_t DCM_CODEC_OWN_ROW_LENGTH = 0x200;
inline constexpr uint32_t DCM_CODEC_ROWS_AS_THEY_ARE = 0x800;

struct DicomSaveRequest {
  uint32_t size = sizeof(DicomSaveRequest);
  BitmapDesc* bitmap = nullptr;
  uint32_t descriptorSize = sizeof(BitmapDesc);
  int32_t bitsPerPixel = 0;
  int32_t quality = 0;
  uint32_t flags = 0;
  const J2kFileOptions* j2kOptions = nullptr;
  SaveRowCallback rowCallback = nullptr;  // without one, the rows come from the bitmap
  UserData rowUserData = 0;
  const SaveOptions* saveOptions = nullptr;
};
static_assert(!kIs32Bit || sizeof(DicomSaveRequest) == 40);

struct DicomLoadRequest {
  BitmapDesc* bitmap = nullptr;
  uint32_t descriptorSize = sizeof(BitmapDesc);
  BOOL allocated = FALSE;  // the rows go into the pixels that the bitmap has
  RowCallback rowCallback = nullptr;
  UserData rowUserData = 0;
  FileInfo* info = nullptr;  // for the codec to fill
  uint32_t flags = 0;
};

// What a codec works with between its calls of prepareLoad and finishLoad.
struct DicomCodecWork {
  uint32_t flags = 0;
  BitmapDesc source;  // describes the codec's rows. It has no pixels; the codec gives it its colours and bit range.
  uint8_t* rows = nullptr;
};

struct DicomCodecSave;

// What the bridge offers a codec. They give toolkit codes.
struct DicomCodecServices {
  ThreadSettings* threadSettings;
  GetFilterEntriesFunction getFilterEntries;
  // `rowsToCome` will be delivered. A buffer is made for `bufferRows`, of the longer of the image's rows and the
  // codec's.
  int32_t(WINAPI* prepareLoad)(DicomCodecWork* work, const FileInfo* info, int32_t rowsToCome, uint32_t codecRowBytes,
                               uint32_t bufferRows);
  void(WINAPI* finishLoad)(DicomCodecWork* work);
  int32_t(WINAPI* supplyRows)(const DicomCodecSave* save, uint8_t* rows, uint32_t firstRow, uint32_t rowCount);
};

struct DicomCodecSave {
  const char* fileName;
  DicomSaveRequest request;
  DicomCodecServices services;
  SaveOptions saveOptions;  // copies of the request's, or zeros
  J2kFileOptions j2kOptions;
};

struct DicomCodecLoad {
  const char* fileName;
  FileInfo* info;
  uint32_t descriptorSize;
  DicomCodecServices services;
  DicomCodecWork* work;
  RowCallback storeRows;  // to be given the work's source as the bitmap
  UserData storeUserData;
};

// Whoever binds a codec fills this, and passes on the way to the other filters if the codec needs it.
struct DicomCodecEntries {
  int32_t(WINAPI* load)(DicomCodecLoad* load) = nullptr;
  int32_t(WINAPI* save)(DicomCodecSave* save) = nullptr;
  BOOL enabled = FALSE;
  GetFilterEntriesFunction getFilterEntries = nullptr;
};

enum class DicomCodec { j2k, cmp };

// It lives for one call, and must not be entered again from inside the codec.
class CDicomCodecBridge {
 public:
  // Null entries mean that the codec's module is not available.
  CDicomCodecBridge(HMODULE module, DicomCodec codec, const DicomCodecEntries* entries)
      : module_(module), codec_(codec), entries_(entries) {}

  // Writes into the movable block that *block holds, or into a new one that the caller frees.
  int32_t Save(HGLOBAL* block, uint32_t* size, const DicomSaveRequest* request) const;

  // A failure frees the bitmap, unless it came allocated.
  int32_t Load(const void* data, uint32_t size, const DicomLoadRequest* request) const;

 private:
  HMODULE module_;
  DicomCodec codec_;
  const DicomCodecEntries* entries_;
};

}  // namespace vexo
