// Small data sets and files, made by hand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dicom/dataset/data_set.h"
#include "support/scratch_dir.h"

namespace vexo::test {

// The stored bytes of a value, with its pad byte.
std::string storedText(CDicomDataSet& dataSet, DicomElement* element);
std::string storedText(CDicomDataSet& dataSet, uint32_t tag);
std::string shownText(CDicomDataSet& dataSet, DicomElement* element);

DicomElement* put(CDicomDataSet& dataSet, uint32_t tag, uint16_t vr, std::string_view stored,
                  DicomElement* parent = nullptr);
DicomElement* addItem(CDicomDataSet& dataSet, DicomElement* sequence, uint32_t index = DCM_APPEND);
void setWord(CDicomDataSet& dataSet, uint32_t tag, uint16_t value);

// Sets the attributes of an 8-bit gray image, and gives its empty Pixel Data.
DicomElement* addImage(CDicomDataSet& dataSet, uint16_t rows, uint16_t columns);

std::vector<uint32_t> tagsOf(CDicomDataSet& dataSet);

// What GetPreamble gives for `length` bytes, in a buffer of '?' that is two bytes longer than a preamble.
std::string preambleOf(const CDicomDataSet& dataSet, uint16_t length = DCM_PREAMBLE_BYTES);

// Loads the bytes from memory. The stream must outlive the data set's use of it.
uint16_t loadFromMemory(CDicomDataSet& dataSet, DicomStream& memory, const std::string& bytes, uint32_t flags = 0);

// The file that a save gives, or nothing when it fails.
std::string savedText(CDicomDataSet& dataSet, uint32_t flags = 0);

// Writes "native", three frames of 48 by 64 8-bit gray noise in explicit VR little endian, through pydicom.
void writeNativeNoise(const ScratchDir& dir);

// The pieces of a little-endian file.
std::string word(uint32_t value);
std::string longWord(uint32_t value);
std::string implicitHeader(uint32_t tag, uint32_t length);
std::string implicitElement(uint32_t tag, const std::string& value);
std::string shortElement(uint32_t tag, std::string_view vr, const std::string& value);
std::string longHeader(uint32_t tag, std::string_view vr, uint32_t length);
std::string fileStart(std::string syntaxUid);

// The pieces of a big-endian file, in explicit VR.
std::string bigWord(uint32_t value);
std::string bigLongWord(uint32_t value);
std::string bigElement(uint32_t tag, std::string_view vr, const std::string& value);

}  // namespace vexo::test
