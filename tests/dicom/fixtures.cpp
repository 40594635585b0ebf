/*
 * Builds small data sets through the library's own calls, reads their values back as strings, and
 * lays out raw DICOM bytes without the library. The byte builders return plain strings that a test
 * joins in file order, then loads from memory or writes to a file. They pad nothing but the
 * transfer syntax UID and check no lengths, so a test can also state a length that does not match
 * the bytes.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

namespace vexo::test {

std::string storedText(CDicomDataSet& dataSet, DicomElement* element) {
  if (!element || element->hasUndefinedLength()) return "(no value)";
  // Starts as '?' so that bytes a read leaves alone show up in a comparison. An empty value is not
  // read at all.
  std::string text(element->length, '?');
  EXPECT_TRUE(text.empty() || dataSet.GetBinaryValue(element, text.data(), element->length));
  return text;
}

std::string storedText(CDicomDataSet& dataSet, uint32_t tag) {
  return storedText(dataSet, dataSet.FindFirstElement(nullptr, tag, FALSE));
}

std::string shownText(CDicomDataSet& dataSet, DicomElement* element) {
  // The first call has no buffer and gives only the size, which counts the terminator; the second
  // fills the text, and the last character is cut off.
  std::vector<char> text(dataSet.ConvertValueToText(element, nullptr));
  if (text.empty()) return "(no text)";
  dataSet.ConvertValueToText(element, text.data());
  return {text.begin(), text.end() - 1};
}

DicomElement* put(CDicomDataSet& dataSet, uint32_t tag, uint16_t vr, std::string_view stored, DicomElement* parent) {
  // An element with the same tag under the same parent goes first, so the new one replaces it.
  // Pointers to the old element are dead afterwards.
  dataSet.DeleteElement(dataSet.FindChildElement(parent, tag));
  DicomElement* element = dataSet.InsertElement(parent, TRUE, tag, vr, FALSE, DCM_APPEND);
  EXPECT_TRUE(stored.empty() || dataSet.SetBinaryValue(element, stored.data(), static_cast<uint32_t>(stored.size())));
  return element;
}

DicomElement* addItem(CDicomDataSet& dataSet, DicomElement* sequence, uint32_t index) {
  return dataSet.InsertElement(sequence, TRUE, TAG_ITEM, VR_NONE, TRUE, index);
}

void setWord(CDicomDataSet& dataSet, uint32_t tag, uint16_t value) {
  EXPECT_TRUE(dataSet.SetAttributeValues(nullptr, tag, &value, 1, DCM_VALUE_WORD));
}

DicomElement* addImage(CDicomDataSet& dataSet, uint16_t rows, uint16_t columns) {
  setWord(dataSet, TAG_ROWS, rows);
  setWord(dataSet, TAG_COLUMNS, columns);
  setWord(dataSet, TAG_SAMPLES_PER_PIXEL, 1);
  setWord(dataSet, TAG_BITS_ALLOCATED, 8);
  setWord(dataSet, TAG_BITS_STORED, 8);
  setWord(dataSet, TAG_HIGH_BIT, 7);
  setWord(dataSet, TAG_PIXEL_REPRESENTATION, 0);
  dataSet.SetAttributeText(nullptr, TAG_PHOTOMETRIC_INTERPRETATION, "MONOCHROME2");
  // A pointer from an earlier call on the same data set must not be used after this.
  dataSet.DeleteElement(dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA));
  return dataSet.InsertElement(nullptr, FALSE, TAG_PIXEL_DATA, VR_OB, TRUE, DCM_APPEND);
}

std::vector<uint32_t> tagsOf(CDicomDataSet& dataSet) {
  std::vector<uint32_t> tags;
  for (DicomElement* element = dataSet.GetFirstElement(nullptr, FALSE, TRUE); element;
       element = dataSet.GetNextElement(element, FALSE, TRUE)) {
    tags.push_back(element->tag);
  }
  return tags;
}

std::string preambleOf(const CDicomDataSet& dataSet, uint16_t length) {
  std::string bytes(DCM_PREAMBLE_BYTES + 2, '?');
  dataSet.GetPreamble(reinterpret_cast<uint8_t*>(bytes.data()), length);
  return bytes;
}

uint16_t loadFromMemory(CDicomDataSet& dataSet, DicomStream& memory, const std::string& bytes, uint32_t flags) {
  // Cleared before the stream is opened again, since elements of an earlier load may still depend
  // on that stream.
  dataSet.ClearDS();
  memory.Open(nullptr, DCM_STREAM_MEMORY);
  memory.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return dataSet.LoadStream(&memory, flags, FALSE);
}

std::string savedText(CDicomDataSet& dataSet, uint32_t flags) {
  DicomStream stream;
  stream.Open(nullptr, DCM_STREAM_MEMORY);
  std::string text;
  // When the save fails the text stays empty, and the read below asks for zero bytes.
  if (dataSet.SaveStream(&stream, flags) == DCM_SUCCESS) text.resize(static_cast<size_t>(stream.size()));
  stream.readAt(0, text.data(), static_cast<uint32_t>(text.size()));
  stream.Close(TRUE);
  return text;
}

void writeNativeNoise(const ScratchDir& dir) {
  // The fixed seed repeats the same noise in each run: 3 * 48 * 64 = 9,216 bytes, 3,072 a frame.
  dir.runPython(R"(
import random
from pydicom.dataset import Dataset, FileMetaDataset
random.seed(29)
d = Dataset()
d.SOPClassUID, d.SOPInstanceUID = '1.2.840.10008.5.1.4.1.1.7', '2.25.29'
d.Rows, d.Columns, d.NumberOfFrames = 48, 64, 3
d.SamplesPerPixel, d.PhotometricInterpretation, d.BitsAllocated, d.BitsStored, d.HighBit = 1, 'MONOCHROME2', 8, 8, 7
d.PixelRepresentation = 0
d.PixelData = bytes(random.randrange(256) for _ in range(3 * 48 * 64))
d.file_meta = FileMetaDataset()
d.file_meta.TransferSyntaxUID = '1.2.840.10008.1.2.1'
d.is_little_endian, d.is_implicit_VR = True, False
d.save_as('native', write_like_original=False)
)");
}

// Keeps the low 16 bits, low byte first: 0x7FE0 gives E0 7F. The braces make exactly two
// characters, zero bytes included.
std::string word(uint32_t value) { return {static_cast<char>(value), static_cast<char>(value >> 8)}; }

std::string longWord(uint32_t value) { return word(value) + word(value >> 16); }

// The group comes before the element number, so 0x7FE00010 gives E0 7F 10 00, where longWord would
// give 10 00 E0 7F.
std::string implicitHeader(uint32_t tag, uint32_t length) { return word(tag >> 16) + word(tag) + longWord(length); }

std::string implicitElement(uint32_t tag, const std::string& value) {
  return implicitHeader(tag, static_cast<uint32_t>(value.size())) + value;
}

// The length field has 16 bits, so the value must stay below 65,536 bytes.
std::string shortElement(uint32_t tag, std::string_view vr, const std::string& value) {
  return word(tag >> 16) + word(tag) + std::string(vr) + word(static_cast<uint32_t>(value.size())) + value;
}

std::string longHeader(uint32_t tag, std::string_view vr, uint32_t length) {
  // The zero length of an empty short element serves as the two reserved bytes that precede a
  // 32-bit length.
  return shortElement(tag, vr, "") + longWord(length);
}

std::string fileStart(std::string syntaxUid) {
  // An odd UID gets one zero byte: 19 characters become 20.
  syntaxUid.resize(syntaxUid.size() + syntaxUid.size() % 2);
  return std::string(DCM_PREAMBLE_BYTES, '\0') + "DICM" + shortElement(TAG_TRANSFER_SYNTAX_UID, "UI", syntaxUid);
}

std::string bigWord(uint32_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }

std::string bigLongWord(uint32_t value) { return bigWord(value >> 16) + bigWord(value); }

// Only the tag and the length are turned round; the value must already be in big-endian order.
std::string bigElement(uint32_t tag, std::string_view vr, const std::string& value) {
  return bigWord(tag >> 16) + bigWord(tag) + std::string(vr) + bigWord(static_cast<uint32_t>(value.size())) + value;
}

}  // namespace vexo::test
