// DICOM files as a format filter sees them: pictures with pages, and a few texts.
//
// Each call takes over the file callbacks and the defaults of the settings that it is given, and works on a data set of
// its own. The results are the toolkit's, with ERR_FILE_NOT_LOADABLE for a file that is not DICOM.
#pragma once

#include <cstdint>
#include <string_view>

#include "dicom/codec/filter_records.h"
#include "kernel/base/thread_settings.h"

namespace vexo {

// An enhanced metafile's records can pass for a data set without a header.
BOOL WINAPI dcmPluginIsEmf(FileHandle file);

// The pages are the frames of all Pixel Data, from 1. A number outside them means the nearest. The file stays open.
struct PluginInfoRequest {
  FileHandle file;
  FileInfo* info;
  const ThreadSettings* settings;
  int32_t page;
};

int32_t WINAPI dcmPluginGetInfo(const PluginInfoRequest* request);

struct PluginLoadRequest {
  const char* fileName;
  BitmapDesc* description;  // receives all of the frame but its pixels, and owns the palette and the LUT then
  FileInfo* info;           // handed on to the callback
  RowCallback callback;
  UserData userData;
  const ThreadSettings* settings;
  int32_t page;
};

// A result of the callback other than SUCCESS ends it, and is its own.
int32_t WINAPI dcmPluginLoad(const PluginLoadRequest* request);

// The indexes of the texts. To the file format layer they are comments: those of a file, and the thread's for a save.
enum PluginText : uint32_t {
  DCM_TEXT_PATIENT_NAME = 10,
  DCM_TEXT_PATIENT_ID,
  DCM_TEXT_PATIENT_BIRTH_DATE,
  DCM_TEXT_PATIENT_SEX,
  DCM_TEXT_STUDY_UID,
  DCM_TEXT_STUDY_DATE,
  DCM_TEXT_STUDY_TIME,
  DCM_TEXT_REFERRING_PHYSICIAN,
  DCM_TEXT_MODALITY,
  DCM_TEXT_SERIES_UID,  // only read
  DCM_TEXT_SERIES_NUMBER,
  DCM_TEXT_ACCESSION_NUMBER,  // only saved
};

struct PluginAttributeRequest {
  const char* fileName;
  uint32_t index;
  char* buffer;
  uint32_t size;
  const ThreadSettings* settings;
};

// Gives the length of the text without a buffer, and with one the length of as much as fits before a terminator.
int32_t WINAPI dcmPluginGetAttribute(const PluginAttributeRequest* request);

// In the form that DICOM encodes them in. An empty one gets a default.
struct PluginSaveTexts {
  std::string_view patientName, patientId, birthDate, sex;
  std::string_view studyUid, studyDate, studyTime, referringPhysician, accessionNumber;
  std::string_view modality, seriesNumber;
};

struct PluginSaveRequest {
  const char* fileName;
  BitmapDesc* bitmap;
  const ThreadSettings* settings;
  PluginSaveTexts texts;
  int32_t format;   // one of the FMT_DICOM_ numbers
  int32_t quality;  // for JPEG and JPEG 2000, where 0 means lossless
};

// Writes a Secondary Capture image.
int32_t WINAPI dcmPluginSave(const PluginSaveRequest* request);

}  // namespace vexo
