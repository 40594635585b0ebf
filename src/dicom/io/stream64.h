// A stream behind flat functions that count bytes, for callers that cannot hold a DicomStream.
#pragma once

#include <cstdint>

#include "dicom/element/stream.h"

namespace vexo {

struct DicomStream64;

// Null when the file cannot be opened. A temporary one is always new, and dcmStream64GetName tells where it is.
DicomStream64* WINAPI dcmStream64Open(const char* name, uint16_t mode);
void WINAPI dcmStream64Attach(DicomStream64* record, intptr_t handle, uint64_t size, uint16_t mode);

// Frees the record, and the memory block that it grew itself. A file or an attached block goes with it under
// DCM_STREAM_AUTO_CLOSE or DCM_STREAM_DELETE_ON_CLOSE.
void WINAPI dcmStream64Close(DicomStream64* record);

uint32_t WINAPI dcmStream64Read(DicomStream64* record, void* buffer, uint32_t length);
uint32_t WINAPI dcmStream64Write(DicomStream64* record, const void* buffer, uint32_t length);

// Stops at either end, and gives the new position.
uint64_t WINAPI dcmStream64Seek(DicomStream64* record, int64_t offset, uint32_t origin);

uint64_t WINAPI dcmStream64Tell(const DicomStream64* record);
uint64_t WINAPI dcmStream64GetSize(const DicomStream64* record);
const char* WINAPI dcmStream64GetName(const DicomStream64* record);
uint16_t WINAPI dcmStream64GetMode(const DicomStream64* record);
FileHandle WINAPI dcmStream64GetHandle(const DicomStream64* record);

}  // namespace vexo
