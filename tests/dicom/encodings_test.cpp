// Saves, in each encoding, of what files can hold and an encoding cannot say as it is, and loads of what they wrote.
#include <gmock/gmock.h>

#include <array>
#include <functional>

#include "fixtures.h"

namespace vexo::test {
namespace {

using namespace testing;

constexpr uint32_t kPrivate = 0x00331001;  // which the dictionary does not know
constexpr uint32_t kBare = DCM_DS_NO_META_HEADER | DCM_SAVE_OMIT_GROUP_2;

// Of undefined length, in explicit VR little endian.
std::string sequence(uint32_t tag, const std::string& items) {
  return longHeader(tag, "SQ", DCM_UNDEFINED_LENGTH) + items + implicitHeader(TAG_SEQUENCE_DELIMITER, 0);
}
std::string item(const std::string& elements) {
  return implicitHeader(TAG_ITEM, DCM_UNDEFINED_LENGTH) + elements + implicitHeader(TAG_ITEM_DELIMITER, 0);
}

// The tag and the value or the children of each element outside the meta group, at every level. The VR is left out, as
// implicit VR gives each element the dictionary's, and so is whether an empty one is a sequence.
std::string contentOf(CDicomDataSet& dataSet, DicomElement* first) {
  std::string text;
  for (DicomElement* element = first; element; element = element->next) {
    if (groupOf(element->tag) == DCM_META_GROUP) continue;
    text += std::to_string(element->tag);
    if (element->hasUndefinedLength() && element->firstChild) {
      text += "{" + contentOf(dataSet, element->firstChild) + "} ";
    } else {
      text += "=" + (element->hasValue() ? storedText(dataSet, element) : "") + " ";
    }
  }
  return text;
}
std::string contentOf(CDicomDataSet& dataSet) {
  return contentOf(dataSet, dataSet.GetFirstElement(nullptr, TRUE, TRUE));
}

class Encodings : public Test {
 protected:
  void load(const std::string& elements, const char* syntax = UID_EXPLICIT_LITTLE_ENDIAN) {
    dir.writeText("in", fileStart(syntax) + elements);
    ASSERT_EQ(dataSet.LoadDS(dir.path("in").c_str(), 0), DCM_SUCCESS);
  }

  // Saves to "out" through SaveDS, which must write what SaveStream writes, and loads that from the file and from
  // memory; each load must hold what `expected` says of it. An independent reader must read the file.
  void saveAndLoadAgain(uint32_t flags, const std::function<void(CDicomDataSet&)>& expected) {
    ASSERT_EQ(dataSet.SaveDS(dir.path("out").c_str(), flags), DCM_SUCCESS);
    const std::string saved = dir.readText("out");
    EXPECT_TRUE(savedText(dataSet, flags) == saved);
    const ToolResult dump = dir.tryRun("dcmdump -q out 2>&1 >/dev/null");
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_EQ(dump.output, "");
    CDicomDataSet fromFile;
    ASSERT_EQ(fromFile.LoadDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
    expected(fromFile);
    DicomStream memory;
    CDicomDataSet fromMemory;
    ASSERT_EQ(loadFromMemory(fromMemory, memory, saved), DCM_SUCCESS);
    expected(fromMemory);
  }

  // The save writes nothing, neither over an earlier file nor a new one nor into a stream.
  void expectNothingSaved(uint32_t flags) {
    SCOPED_TRACE(flags);
    dir.writeText("out", "earlier");
    EXPECT_EQ(dataSet.SaveDS(dir.path("out").c_str(), flags), DCM_BAD_PARAMETER);
    EXPECT_EQ(dir.readText("out"), "earlier");
    EXPECT_EQ(dataSet.SaveDS(dir.path("new").c_str(), flags), DCM_BAD_PARAMETER);
    EXPECT_THAT(dir.list(), ElementsAre("in", "out"));
    DicomStream stream;
    stream.Open(nullptr, DCM_STREAM_MEMORY);
    EXPECT_EQ(dataSet.SaveStream(&stream, flags), DCM_BAD_PARAMETER);
    EXPECT_EQ(stream.size(), 0u);
    stream.Close(TRUE);
  }

  const ScratchDir dir;
  CDicomDataSet dataSet;
  const std::string name = shortElement(TAG_PATIENT_NAME, "PN", "Name");
};

// Implicit VR leaves the VR to the dictionary, and no load takes these as they are held: a value of a tag that the
// dictionary gives SQ would be read as items, and a sequence of a tag that it gives another VR as a value. The save
// writes nothing; in explicit VR it is whole.
TEST_F(Encodings, ImplicitVrRefusesWhatWouldNotLoadAsHeld) {
  const struct {
    const char* what;
    std::string elements;
  } cases[] = {
      {"a US value of a sequence's tag", shortElement(TAG_MODALITY_LUT_SEQUENCE, "US", word(1))},
      {"a UN value of a sequence's tag", longHeader(TAG_REFERENCED_IMAGE_SEQUENCE, "UN", 4) + "abcd"},
      {"such a value in an item", sequence(kPrivate, item(name + shortElement(TAG_MODALITY_LUT_SEQUENCE, "US", "ab")))},
      {"a sequence of a tag that the dictionary gives PN", sequence(TAG_PATIENT_NAME, item(name))},
      {"such a sequence in an item", sequence(TAG_REFERENCED_SERIES_SEQUENCE, item(sequence(TAG_ROWS, item(name))))},
  };
  for (const auto& [what, elements] : cases) {
    SCOPED_TRACE(what);
    load(elements);
    const std::string content = contentOf(dataSet);
    for (const uint32_t flags :
         std::to_array<uint32_t>({DCM_DS_IMPLICIT_LITTLE, DCM_DS_IMPLICIT_LITTLE | DCM_SAVE_DEFINED_LENGTHS,
                                  DCM_DS_IMPLICIT_LITTLE | kBare})) {
      expectNothingSaved(flags);
    }
    saveAndLoadAgain(DCM_DS_EXPLICIT_LITTLE | DCM_SAVE_DEFINED_LENGTHS,
                     [&](CDicomDataSet& loaded) { EXPECT_EQ(contentOf(loaded), content); });
  }
}

// What implicit VR can say loads as it was held: an empty value of a sequence's tag as an empty sequence, a value of
// another VR than the dictionary's with its bytes, and a sequence of a tag that the dictionary does not know with an
// undefined length, also where defined lengths are asked for, as readers take one of a defined length for a value.
TEST_F(Encodings, ImplicitVrSavesWhatLoadsAsHeld) {
  const struct {
    const char* what;
    std::string elements;
  } cases[] = {
      {"an empty value of a sequence's tag", shortElement(TAG_MODALITY_LUT_SEQUENCE, "US", "")},
      {"a private sequence", sequence(kPrivate, item(name) + item(""))},
      {"a private sequence in an item", sequence(TAG_REFERENCED_SERIES_SEQUENCE, item(sequence(kPrivate, item(name))))},
      {"a value of another VR, and a sequence",
       shortElement(TAG_ROWS, "LO", "ab") + sequence(TAG_REFERENCED_IMAGE_SEQUENCE, item(name))},
  };
  for (const auto& [what, elements] : cases) {
    SCOPED_TRACE(what);
    load(elements);
    const std::string content = contentOf(dataSet);
    for (const uint32_t flags :
         std::to_array<uint32_t>({DCM_DS_IMPLICIT_LITTLE, DCM_DS_IMPLICIT_LITTLE | DCM_SAVE_DEFINED_LENGTHS,
                                  DCM_DS_IMPLICIT_LITTLE | DCM_SAVE_DEFINED_LENGTHS | DCM_SAVE_GROUP_LENGTHS})) {
      SCOPED_TRACE(flags);
      saveAndLoadAgain(flags, [&](CDicomDataSet& loaded) { EXPECT_EQ(contentOf(loaded), content); });
    }
  }
}

// Only the top level holds the meta group, which is in explicit VR little endian in every file. Within an item, an
// element of its group is one like any other, in the encoding of the rest, and without a group length of its own.
TEST_F(Encodings, TheGroupOfTheMetaGroupWithinAnItemIsEncodedAsTheRest) {
  load(name + sequence(TAG_REFERENCED_SERIES_SEQUENCE,
                       item(longHeader(TAG_FILE_META_INFORMATION_VERSION, "OB", 2) + std::string("\0\1", 2) +
                            shortElement(TAG_IMPLEMENTATION_VERSION_NAME, "SH", "NAME") + name)));
  const std::string content = contentOf(dataSet);
  for (const uint32_t flags : std::to_array<uint32_t>(
           {DCM_DS_EXPLICIT_BIG, DCM_DS_EXPLICIT_BIG | DCM_SAVE_DEFINED_LENGTHS, DCM_DS_IMPLICIT_LITTLE})) {
    SCOPED_TRACE(flags);
    saveAndLoadAgain(flags, [&](CDicomDataSet& loaded) { EXPECT_EQ(contentOf(loaded), content); });
  }

  // Readers take such an element for one in explicit VR, as the meta group is, where the bytes of its length spell a
  // VR: here "LT". In implicit VR it is not saved.
  constexpr uint32_t kLength = 0x544C;
  load(sequence(TAG_REFERENCED_SERIES_SEQUENCE,
                item(longHeader(TAG_FILE_META_INFORMATION_VERSION, "OB", kLength) + std::string(kLength, 'x'))));
  expectNothingSaved(DCM_DS_IMPLICIT_LITTLE);
  const std::string whole = contentOf(dataSet);
  saveAndLoadAgain(DCM_DS_EXPLICIT_BIG, [&](CDicomDataSet& loaded) { EXPECT_EQ(contentOf(loaded), whole); });
}

// In big endian, the tag of group 0200 opens with the bytes that group 0002 has in little endian, the meta group's
// encoding in every file. A bare data set whose first group is 0200 would be read as a meta group, and is not saved;
// after a meta group, whose length says where it ends, the group is saved.
TEST_F(Encodings, ABareBigEndianDataSetIsNotSavedWhereItWouldReadAsAMetaGroup) {
  load(shortElement(0x02000010, "LO", "top ") + shortElement(0x02000020, "LO", "next"));
  const std::string content = contentOf(dataSet);
  expectNothingSaved(DCM_DS_EXPLICIT_BIG | kBare);
  saveAndLoadAgain(DCM_DS_EXPLICIT_BIG, [&](CDicomDataSet& loaded) { EXPECT_EQ(contentOf(loaded), content); });
  // The save makes the meta group of a data set that has none.
  dataSet.DeleteElement(dataSet.FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID));
  saveAndLoadAgain(DCM_DS_EXPLICIT_BIG, [&](CDicomDataSet& loaded) { EXPECT_EQ(contentOf(loaded), content); });
}

// Each item of encapsulated Pixel Data has a defined length (DICOM Part 5 section A.4). One that a file gave an
// undefined length holds elements where a table or a frame belongs, and no save writes it, in any encoding.
TEST_F(Encodings, AnItemOfPixelDataOfUndefinedLengthIsNotSaved) {
  const std::string frame = implicitElement(TAG_ITEM, "\xFF\xD8\xFF\xD9");
  const struct {
    const char* what;
    std::string items;
  } cases[] = {
      {"an empty offset table", item("") + frame},
      {"an offset table that holds elements", item(name + sequence(kPrivate, item(name))) + frame},
      {"a fragment", implicitElement(TAG_ITEM, "") + frame + item(name)},
  };
  for (const auto& [what, items] : cases) {
    SCOPED_TRACE(what);
    const std::string pixelData =
        longHeader(TAG_PIXEL_DATA, "OB", DCM_UNDEFINED_LENGTH) + items + implicitHeader(TAG_SEQUENCE_DELIMITER, 0);
    load(name + sequence(kPrivate, item(pixelData)) + pixelData, UID_JPEG_BASELINE);
    for (const uint32_t flags : std::to_array<uint32_t>(
             {0, DCM_SAVE_GROUP_LENGTHS | DCM_SAVE_DEFINED_LENGTHS, DCM_DS_EXPLICIT_LITTLE | kBare})) {
      expectNothingSaved(flags);
    }
    // Within an item as at the top level.
    dataSet.DeleteElement(dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA));
    expectNothingSaved(0);
    dataSet.DeleteElement(dataSet.FindChildElement(nullptr, kPrivate));
    saveAndLoadAgain(0, [&](CDicomDataSet& loaded) { EXPECT_EQ(contentOf(loaded), contentOf(dataSet)); });
  }
}

}  // namespace
}  // namespace vexo::test
