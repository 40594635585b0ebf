/*
 * Wraps a DicomStream in a heap record that callers hold as an opaque pointer from open to close.
 * Functions that take a record accept null and answer with zero, null or an invalid handle, or do
 * nothing. Reads, writes and seeks share the record's one position.
 */
#include "dicom/io/stream64.h"

#include <algorithm>
#include <memory>
#include <new>

namespace vexo {

struct DicomStream64 : DicomStream {};

DicomStream64* WINAPI dcmStream64Open(const char* name, uint16_t mode) {
  if (mode & DCM_STREAM_TEMPORARY) mode |= DCM_STREAM_CREATE;
  std::unique_ptr<DicomStream64> record(new (std::nothrow) DicomStream64);
  // When Open fails, the unique_ptr frees the record, so the caller gets null and owns nothing.
  return record && record->Open(name, mode) ? record.release() : nullptr;
}

void WINAPI dcmStream64Attach(DicomStream64* record, intptr_t handle, uint64_t size, uint16_t mode) {
  if (!record) return;
  // The earlier stream is closed under its own mode, so this must come before Attach brings the
  // new one.
  record->Close(record->mode() & DCM_STREAM_DELETE_ON_CLOSE);
  record->Attach(handle, mode, size);
}

void WINAPI dcmStream64Close(DicomStream64* record) {
  const std::unique_ptr<DicomStream64> owner(record);
  if (record) record->Close(record->mode() & DCM_STREAM_DELETE_ON_CLOSE);
}

uint32_t WINAPI dcmStream64Read(DicomStream64* record, void* buffer, uint32_t length) {
  if (!record || !buffer) return 0;
  const uint64_t start = record->Tell();
  record->Read(buffer, length);
  // The count is the distance that the position moved, whatever Read returned.
  return static_cast<uint32_t>(record->Tell() - start);
}

uint32_t WINAPI dcmStream64Write(DicomStream64* record, const void* buffer, uint32_t length) {
  if (!record || !(record->mode() & DCM_STREAM_WRITE) || (!buffer && length > 0)) return 0;
  const uint64_t start = record->Tell();
  record->Write(buffer, length);
  return static_cast<uint32_t>(record->Tell() - start);
}

uint64_t WINAPI dcmStream64Seek(DicomStream64* record, int64_t offset, uint32_t origin) {
  if (!record || origin > ORIGIN_END) return dcmStream64Tell(record);
  const auto size = static_cast<int64_t>(record->size());
  const int64_t bases[] = {0, static_cast<int64_t>(record->Tell()), size};
  const int64_t base = bases[origin];
  // Clamping before adding keeps the target within 0 and size: at 40 of 100, an offset of -50 from
  // the current position becomes -40 and lands at 0.
  record->seekTo(base + std::clamp(offset, -base, size - base));
  return record->Tell();
}

uint64_t WINAPI dcmStream64Tell(const DicomStream64* record) { return record ? record->Tell() : 0; }

uint64_t WINAPI dcmStream64GetSize(const DicomStream64* record) { return record ? record->size() : 0; }

const char* WINAPI dcmStream64GetName(const DicomStream64* record) { return record ? record->path() : nullptr; }

uint16_t WINAPI dcmStream64GetMode(const DicomStream64* record) { return record ? record->mode() : 0; }

FileHandle WINAPI dcmStream64GetHandle(const DicomStream64* record) { return record ? record->handle() : INVALID_FILE; }

}  // namespace vexo
