/*
 * Checks what loading and saving do with whole files: finding the encoding, mending or refusing
 * flawed input, completing the meta header, padding, directory offsets and failures halfway. Most
 * tests put a file together byte by byte, load it through the fixture, and compare the elements,
 * the flags or the saved bytes with what they expect; others leave the writing or the judging to
 * pydicom and the DCMTK tools. A test has one data set and one scratch directory, where "in" is
 * usually the file loaded and "out" the one saved.
 */
#include <gmock/gmock.h>

#include "dicom/base/uid.h"
#include "dicom/tables/iod_table.h"
#include "fixtures.h"
#include "support/bytes.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using namespace testing;
using namespace std::string_literals;

// The group number is odd, which marks a private element. Saved without a VR of its own, it goes
// out as UN.
constexpr uint32_t kPrivate = 0x00331001;
constexpr uint32_t kSequence = TAG_REFERENCED_IMAGE_SEQUENCE;
// Together these leave the elements alone: no preamble, no "DICM" and nothing of group 0002, so a
// save opens with the tag of the first element.
constexpr uint32_t kBare = DCM_DS_NO_META_HEADER | DCM_SAVE_OMIT_GROUP_2;

class Files : public Test {
 protected:
  // Clears the data set before "in" is overwritten, so that nothing in it can still refer to bytes
  // that have changed. The preamble of an earlier file outlives this, as
  // ThePreambleIsTheLastOneThatAFileHad relies on.
  uint16_t load(const std::string& bytes, uint32_t flags = 0) {
    dataSet.ClearDS();
    dir.writeText("in", bytes);
    return dataSet.LoadDS(dir.path("in").c_str(), flags);
  }

  // Declared before the data set and so destroyed after it: the directory outlasts whatever the
  // data set has loaded from it.
  const ScratchDir dir;
  CDicomDataSet dataSet;
  // After the preamble and "DICM", 132 bytes, comes the Transfer Syntax UID alone, with no group
  // length before it. Tests cut this string at those places to exchange the preamble or to take
  // the element out.
  const std::string explicitStart = fileStart(UID_EXPLICIT_LITTLE_ENDIAN);
  const std::string name = shortElement(TAG_PATIENT_NAME, "PN", "Name");
};

// Values are picked to show a wrong byte order or a wrong length: Columns is 513 or 0x0201, which
// would turn into 258 if its bytes were swapped, and 'odd' and 'x' need a pad byte. The nested
// part holds a sequence of undefined length, an item without elements and, beside it, a sequence
// without items.
constexpr char kWriteEveryVr[] = R"(
from pydicom.dataset import Dataset, FileMetaDataset
d = Dataset()
for tag, vr, value in [
    (0x00080054, 'AE', 'TITLE'), (0x00101010, 'AS', '045Y'), (0x00280009, 'AT', 0x00181063), (0x00080008, 'CS', ['A', 'B']),
    (0x00080020, 'DA', '20261219'), (0x00280030, 'DS', ['0.5', '2']), (0x0008002A, 'DT', '20261219103015'),
    (0x00189073, 'FD', 1.25), (0x00089459, 'FL', 2.5), (0x00200013, 'IS', '7'), (0x00100020, 'LO', 'odd'),
    (0x00204000, 'LT', 'a\\b'), (0x00420011, 'OB', b'1234'), (0x00281201, 'OW', b'1234'), (0x00100010, 'PN', 'A^B'),
    (0x00080050, 'SH', 'x'), (0x00186020, 'SL', -70000), (0x00189219, 'SS', -300), (0x00080081, 'ST', 'street'),
    (0x00080030, 'TM', '1030'), (0x00080018, 'UI', '1.2.3'), (0x00186018, 'UL', 70000), (0x00331001, 'UN', b'1234'),
    (0x00280010, 'US', 300), (0x0040A160, 'UT', 'text'), (0x56000020, 'OF', b'12345678'), (0x7FE00009, 'OD', b'12345678'),
    (0x00660040, 'OL', b'1234'), (0x00080119, 'UC', 'long'), (0x00081190, 'UR', 'urn:x'), (0x00081110, 'SQ', []),
    (0x00080016, 'UI', '1.2.4')]:
  d.add_new(tag, vr, value)
inner, outer = Dataset(), Dataset()
inner.Columns = 513
outer.PatientID = 'nested'
outer.ReferencedImageSequence = [inner, Dataset()]
outer['ReferencedImageSequence'].is_undefined_length = True
d.ReferencedSeriesSequence = [outer]
d.file_meta = FileMetaDataset()
d.is_little_endian, d.is_implicit_VR = True, False
d.file_meta.TransferSyntaxUID = '1.2.840.10008.1.2.1'
d.save_as('in', write_like_original=False)
)";

// Each file is saved from the one before, so every encoding is also read. The independent converter brings each to one
// form, and works out the group lengths and defined lengths afresh.
TEST_F(Files, EveryVrSurvivesEveryEncoding) {
  dir.runPython(kWriteEveryVr);
  std::string last = "in";
  // Three encodings with four sets of options make twelve files. Big endian comes first, so the
  // first save already has to swap the bytes of what pydicom wrote.
  for (const uint32_t encoding : {DCM_DS_EXPLICIT_BIG, DCM_DS_IMPLICIT_LITTLE, DCM_DS_EXPLICIT_LITTLE}) {
    // The plus signs turn the enumerators into int, as `|` does, so that the braced list has a
    // single type; the loop would not compile without it.
    for (const int options :
         {0, +DCM_SAVE_GROUP_LENGTHS, +DCM_SAVE_DEFINED_LENGTHS, DCM_SAVE_GROUP_LENGTHS | DCM_SAVE_DEFINED_LENGTHS}) {
      ASSERT_EQ(dataSet.LoadDS(dir.path(last).c_str(), 0), DCM_SUCCESS) << last;
      // The name carries the flags as a decimal number. The shell script below relies on that for
      // out100 and out232, so a change to the value of a flag needs a change there.
      last = "out" + std::to_string(encoding | options);
      ASSERT_EQ(dataSet.SaveDS(dir.path(last).c_str(), encoding | options), DCM_SUCCESS);
    }
  }
  // Agreement is silent in diff and cmp, so the count of grep is all that may be printed. The 45
  // lines are the 32 elements of the script's list, the outer sequence with 11 lines for what it
  // holds and its delimiters, and the delimiter of the empty sequence. The converter writes no
  // meta group, hence the comparison with only the tail of a saved file.
  EXPECT_EQ(dir.run(R"sh(
    dump() { dcmconv -F +te -g "$1" plain && dcmdump -f +L plain; }
    dump in > expected 2>&1
    for file in out*; do dump $file 2>&1 | diff expected -; done
    dcmconv -F +te +g -e out100 theirs && tail -c $(stat -c %s theirs) out100 | cmp - theirs
    dcmconv -F +tb +g +e out232 theirs && tail -c $(stat -c %s theirs) out232 | cmp - theirs
    grep -c '^ *(' expected)sh"),
            "45\n");
}

TEST_F(Files, TheEncodingIsFoundByTrying) {
  const std::string implicitName = implicitElement(TAG_PATIENT_NAME, "Name");
  // With 0 asked, the load tries the encodings by itself; with a flag asked, it must not fall back
  // on another. The last two rows differ in size: 12 bytes are too few to hold a preamble, which
  // is a failed read, while 200 bytes hold one but no "DICM" after it.
  const struct {
    std::string bytes;
    uint32_t asked;
    uint16_t code;
    uint16_t found = DCM_DS_DEFAULT;
  } cases[] = {
      {explicitStart + name, 0, DCM_SUCCESS, DCM_DS_META_HEADER | DCM_DS_EXPLICIT_LITTLE},
      {implicitName, 0, DCM_SUCCESS, DCM_DS_NO_META_HEADER | DCM_DS_IMPLICIT_LITTLE},
      {name, 0, DCM_SUCCESS, DCM_DS_NO_META_HEADER | DCM_DS_EXPLICIT_LITTLE},
      {"\0\x10\0\x10PN\0\4Name"s, 0, DCM_SUCCESS, DCM_DS_NO_META_HEADER | DCM_DS_EXPLICIT_BIG},
      {"DICM" + implicitName, 0, DCM_SUCCESS, DCM_DS_NO_META_HEADER | DCM_DS_IMPLICIT_LITTLE},
      {std::string(DCM_PREAMBLE_BYTES, 0) + "DICM" + implicitElement(TAG_TRANSFER_SYNTAX_UID, "1.2.840.10008.1.2\0"s) +
           implicitName,
       0, DCM_SUCCESS, DCM_DS_META_HEADER | DCM_DS_IMPLICIT_LITTLE},
      {name, DCM_DS_IMPLICIT_VR, DCM_NOT_DICOM},
      {explicitStart + name, DCM_DS_BIG_ENDIAN, DCM_NOT_DICOM},
      {name, DCM_DS_META_HEADER, DCM_READ_FAILED},
      {std::string(200, 'x'), DCM_DS_META_HEADER, DCM_NOT_DICOM},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(&row - cases);
    // A failed load must leave neither flags nor elements behind, so `found` keeps its default in
    // the rows that fail.
    EXPECT_EQ(load(row.bytes, row.asked), row.code);
    uint16_t flags = 0;
    dataSet.GetInfo(nullptr, &flags);
    EXPECT_EQ(flags, row.found);
    EXPECT_EQ(storedText(dataSet, TAG_PATIENT_NAME), row.code == DCM_SUCCESS ? "Name" : "(no value)");
  }
  EXPECT_EQ(dataSet.LoadDS(dir.path("missing").c_str(), 0), DCM_OPEN_FAILED);
}

// A value of a bare data set may hold "DICM" where a file has it, after the place of a preamble, and even what begins a
// meta group after it. The data set is read from its start in each encoding, as an independent reader told to read a
// data set does. A file with a preamble and no meta group still loads as a file.
TEST_F(Files, ABareDataSetWithDicmInAValueLoadsFromItsStart) {
  constexpr uint32_t kComments = 0x00204000;
  CDicomDataSet made;
  // Two rows of four columns take 8 bytes, the length of each frame text below.
  DicomElement* pixelData = addImage(made, 2, 4);
  ASSERT_EQ(made.AddNativeFrame(pixelData, bytesOf("frame 1.")), DCM_SUCCESS);
  ASSERT_EQ(made.AddNativeFrame(pixelData, bytesOf("frame 2.")), DCM_SUCCESS);
  // The second ending spells the tag (0002,0010) and the VR UI in little endian, just as the
  // Transfer Syntax UID begins after a real "DICM".
  for (const std::string& after : {" and more."s, "\x02\x00\x10\x00UI and more."s}) {
    // The first element, whose value begins after a header of 8 bytes in every encoding.
    const std::string comments = std::string(DCM_PREAMBLE_BYTES - 8, 'c') + "DICM" + after;
    put(made, kComments, VR_LT, comments);
    for (const uint16_t encoding : {DCM_DS_EXPLICIT_LITTLE, DCM_DS_IMPLICIT_LITTLE, DCM_DS_EXPLICIT_BIG}) {
      SCOPED_TRACE(after + std::to_string(encoding));
      // Both forms come from the same elements: the file is the bare bytes with a preamble and
      // "DICM" before them. Only the flag for the meta header may therefore differ between the two
      // loads.
      const std::string bare = savedText(made, kBare | encoding);
      ASSERT_EQ(bare.substr(DCM_PREAMBLE_BYTES, 4), "DICM");
      const std::string file = savedText(made, DCM_DS_META_HEADER | DCM_SAVE_OMIT_GROUP_2 | encoding);
      ASSERT_EQ(file.substr(DCM_PREAMBLE_BYTES + 4), bare);
      for (const auto& [bytes, meta] : {std::pair(bare, DCM_DS_NO_META_HEADER), {file, DCM_DS_META_HEADER}}) {
        ASSERT_EQ(load(bytes), DCM_SUCCESS);
        uint16_t flags = 0;
        dataSet.GetInfo(nullptr, &flags);
        EXPECT_EQ(flags, meta | encoding);
        EXPECT_EQ(storedText(dataSet, kComments), comments);
        EXPECT_EQ(dataSet.GetFrameCount(nullptr), 2u);
      }
      dir.writeText("bare", bare);
      // Only the printable ending is looked up in the dump, as the other holds NUL bytes.
      if (after[0] == ' ') {
        EXPECT_THAT(dir.run("dcmdump -q -f +L +P 0020,4000 bare"), HasSubstr("[" + comments + "]"));
      }
    }
  }

  // A preamble of zeros opens no data set. Read from its start, this one would be: its "DICM" a tag whose length, the
  // tag of the group length after it, takes in that element, and the rest in implicit VR as it is.
  const std::string groupLength = implicitElement(0x00080000, "\x0C\0\0\0"s);
  const std::string patient = implicitElement(TAG_PATIENT_NAME, "Name");
  ASSERT_EQ(load(std::string(DCM_PREAMBLE_BYTES, '\0') + "DICM" + groupLength + patient), DCM_SUCCESS);
  uint16_t flags = 0;
  dataSet.GetInfo(nullptr, &flags);
  EXPECT_EQ(flags, DCM_DS_META_HEADER | DCM_DS_IMPLICIT_LITTLE);
  // This is the tag that "DICM" gives in little endian: the bytes 44 49 make group 4944 and 43 4D
  // make element 4D43. Its absence shows that the zeros before it were taken for a preamble and
  // not for sixteen empty elements.
  EXPECT_EQ(dataSet.FindChildElement(nullptr, 0x49444D43), nullptr);
  EXPECT_EQ(shownText(dataSet, dataSet.FindChildElement(nullptr, TAG_PATIENT_NAME)), "Name");
}

// In big endian, the tag of group 0200 begins with the bytes that open group 0002 in little endian, as the meta group
// always is. It is read as itself after the end that the meta group's length gives, after an element of another group,
// and within an item, and so is what a big-endian save writes of it.
TEST_F(Files, BigEndianGroup0200IsNoMetaElement) {
  constexpr uint32_t kValue = 0x02000010;
  constexpr uint32_t kItems = 0x02000020;
  const std::string syntax = shortElement(TAG_TRANSFER_SYNTAX_UID, "UI", "1.2.840.10008.1.2.2\0"s);
  const std::string start = std::string(DCM_PREAMBLE_BYTES, '\0') + "DICM";
  // The group length counts the bytes after its own element up to the end of the group: here 28, a
  // header of 8 and a UID of 20 with its NUL.
  const std::string groupLength = shortElement(0x00020000, "UL", longWord(static_cast<uint32_t>(syntax.size())));
  const std::string inner = bigElement(kValue, "LO", "inner ");
  // The item has a defined length of 14, a header of 8 and a value of 6. The sequence around it
  // thus has a length of 22, written after the two reserved bytes that follow its VR.
  const std::string item = bigWord(0xFFFE) + bigWord(0xE000) + bigLongWord(static_cast<uint32_t>(inner.size())) + inner;
  const std::string values = bigElement(kValue, "LO", "top ") + bigWord(kItems >> 16) + bigWord(kItems) + "SQ\0\0"s +
                             bigLongWord(static_cast<uint32_t>(item.size())) + item;
  const std::string patient = bigElement(TAG_PATIENT_NAME, "PN", "Name");

  // A failed ASSERT leaves only this lambda, not the test. It still has to come before the child
  // is used, since the pointers may be null.
  const auto expectValues = [&](CDicomDataSet& loaded) {
    uint16_t flags = 0;
    loaded.GetInfo(nullptr, &flags);
    EXPECT_EQ(flags, DCM_DS_META_HEADER | DCM_DS_EXPLICIT_BIG);
    EXPECT_EQ(storedText(loaded, kValue), "top ");
    const DicomElement* items = loaded.FindChildElement(nullptr, kItems);
    ASSERT_THAT(items, NotNull());
    ASSERT_THAT(items->firstChild, NotNull());
    EXPECT_EQ(storedText(loaded, loaded.FindChildElement(items->firstChild, kValue)), "inner ");
  };
  // The file on disk is loaded last, so the fixture's data set holds its content when this
  // returns. The save further down starts from that.
  const auto loadEveryWay = [&](const std::string& file) {
    dir.writeText("in", file);
    EXPECT_THAT(dir.run("dcmdump -q in 2>&1"),
                AllOf(HasSubstr("(0200,0010) LO [top]"), HasSubstr("(0200,0010) LO [inner]")));
    DicomStream memory;
    CDicomDataSet fromMemory;
    ASSERT_EQ(loadFromMemory(fromMemory, memory, file), DCM_SUCCESS);
    expectValues(fromMemory);
    ASSERT_EQ(load(file), DCM_SUCCESS);
    expectValues(dataSet);
  };
  // Two things can end the meta group: an element of another group, here the patient's name, or
  // the length that the group states. Each file offers just one of them before the first element
  // of group 0200.
  const std::string afterAnotherGroup = start + syntax + patient + values;
  const std::string afterTheGroupLength = start + groupLength + syntax + values;
  for (const std::string& file : {afterAnotherGroup, afterTheGroupLength}) {
    SCOPED_TRACE(file.size());
    loadEveryWay(file);
  }
  const std::string saved = savedText(dataSet, DCM_DS_META_HEADER | DCM_DS_EXPLICIT_BIG);
  // Finding the element with its big-endian header proves that the save did not put it in little
  // endian, as it does the real meta group.
  ASSERT_THAT(saved, HasSubstr(bigElement(kValue, "LO", "top ") + bigWord(kItems >> 16)));
  loadEveryWay(saved);
}

TEST_F(Files, ThePreambleIsTheLastOneThatAFileHad) {
  // The text has 11 characters, and dots fill it up to the 128 of a preamble.
  const std::string first = "First file " + std::string(DCM_PREAMBLE_BYTES - 11, '.');
  ASSERT_EQ(load(first + explicitStart.substr(DCM_PREAMBLE_BYTES) + name), DCM_SUCCESS);
  EXPECT_EQ(preambleOf(dataSet), first + "??");
  // A bare data set brings no preamble, and the file below has one but fails to load. Neither may
  // replace the one that is held.
  ASSERT_EQ(load(implicitElement(TAG_PATIENT_NAME, "Name")), DCM_SUCCESS);
  EXPECT_EQ(preambleOf(dataSet), first + "??");
  EXPECT_EQ(load(std::string(DCM_PREAMBLE_BYTES, 'x') + "DICM" + "cut short", 0), DCM_NOT_DICOM);
  EXPECT_EQ(preambleOf(dataSet), first + "??");
}

TEST_F(Files, BadOnesGiveAClearCode) {
  std::string nested, oddLengths;
  // Each level opens a sequence and an item of undefined length (-1 is FFFFFFFF) and none is
  // closed. The load must give up on 10000 levels with a code and not run out of stack.
  for (int level = 0; level < 10000; ++level) nested += longHeader(kSequence, "SQ", -1) + implicitHeader(TAG_ITEM, -1);
  // One value of odd length is mended, as FlawsThatDoNoHarmAreMended shows, but 51 of them make
  // the load refuse the file.
  for (uint32_t index = 0; index < 51; ++index) oddLengths += shortElement(kPrivate + index, "LO", "x");
  // No whole frame precedes the flaw here, unlike in a recording that was cut short, which keeps
  // the frames before the cut.
  const std::string fragments = longHeader(TAG_PIXEL_DATA, "OB", -1) + implicitHeader(TAG_ITEM, 0);
  for (const std::string& bytes :
       {explicitStart + longHeader(kPrivate, "OB", 0xFFFFFFF0) + "data", explicitStart + nested,
        explicitStart + oddLengths, explicitStart + fragments + implicitHeader(TAG_ITEM, 100) + "short",
        explicitStart + fragments + name, explicitStart + name.substr(0, 5), implicitElement(TAG_PATIENT_NAME, "odd"),
        "This is no DICOM file at all"s}) {
    // The last 11 bytes name the case. No case may be shorter, and the shortest has exactly 11: an
    // implicit header of 8 and the value "odd".
    EXPECT_EQ(load(bytes), DCM_NOT_DICOM) << PrintToString(bytes.substr(bytes.size() - 11));
    EXPECT_THAT(tagsOf(dataSet), IsEmpty());
  }
}

TEST_F(Files, FlawsThatDoNoHarmAreMended) {
  // One file with several flaws: Pixel Spacing of odd length and ahead of lower tags, a sequence
  // that occurs twice, a group length that is wrong, and a second Patient's Name.
  const std::string item = implicitElement(TAG_ITEM, name);
  const std::string sequence = longHeader(kSequence, "SQ", static_cast<uint32_t>(item.size())) + item;
  ASSERT_EQ(load(explicitStart + shortElement(TAG_PIXEL_SPACING, "DS", "1.5\\2") + sequence + sequence + name +
                 shortElement(0x00100000, "UL", "1234") + shortElement(TAG_PATIENT_NAME, "PN", "Second")),
            DCM_SUCCESS);
  // The elements are now in the order of their tags, each once on its level, and the group length
  // is gone. The name appears twice because one of them is in the item.
  EXPECT_THAT(tagsOf(dataSet), ElementsAre(TAG_TRANSFER_SYNTAX_UID, kSequence, TAG_ITEM, TAG_PATIENT_NAME,
                                           TAG_PATIENT_NAME, TAG_PIXEL_SPACING));
  // The first of two equal tags is the one that stays, as "Name" and not "Second" is saved, and
  // the value of odd length has its space.
  EXPECT_THAT(savedText(dataSet), EndsWith(name + shortElement(TAG_PIXEL_SPACING, "DS", "1.5\\2 ")));
}

TEST_F(Files, ARecordingThatWasCutShortKeepsItsWholeFrames) {
  for (const bool native : {true, false}) {
    dataSet.InitDS(DCM_CLASS_SC_IMAGE, 0);
    // Two rows of ten columns make a native frame of 20 bytes. Whatever follows Pixel Data is then
    // deleted, so that the end of the saved file is the end of the frames.
    DicomElement* pixelData = addImage(dataSet, 2, 10);
    while (pixelData->next) dataSet.DeleteElement(pixelData->next);
    if (!native) dataSet.SetTransferSyntaxByKind(0, DCM_COMPRESSION_RLE);
    const Bytes frame(20, 7);
    for (int count = 0; count < 3; ++count) {
      native ? dataSet.AddNativeFrame(pixelData, frame) : dataSet.AddEncapsulatedFrame(pixelData, frame);
    }
    const std::string whole = savedText(dataSet);
    // Cutting 11 bytes leaves 9 of the 20 bytes of the last native frame. In the encapsulated file
    // it takes the delimiter of 8 bytes and the last 3 bytes of the third fragment. Two frames are
    // whole in both cases.
    ASSERT_EQ(load(whole.substr(0, whole.size() - 11)), DCM_SUCCESS);
    EXPECT_EQ(dataSet.GetFrameCount(dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA)), 2u);
    EXPECT_THAT(savedText(dataSet), Not(IsEmpty()));
  }
}

TEST_F(Files, AnUnknownSequenceIsReadAsImplicitVr) {
  // The elements inside a UN of undefined length are in implicit VR although the file around them
  // is explicit. The load has to change over for the content and back after the delimiter.
  const std::string end = implicitHeader(TAG_ITEM_DELIMITER, 0) + implicitHeader(TAG_SEQUENCE_DELIMITER, 0);
  const std::string item = implicitHeader(TAG_ITEM, -1);
  ASSERT_EQ(
      load(explicitStart + longHeader(kPrivate, "UN", -1) + item + implicitElement(TAG_PATIENT_NAME, "Name") + end),
      DCM_SUCCESS);
  // Once read as a sequence it is saved as SQ, with its content in explicit VR like the rest.
  EXPECT_EQ(savedText(dataSet, kBare), longHeader(kPrivate, "SQ", -1) + item + name + end);
}

TEST_F(Files, ImplicitVrsFollowTheirContext) {
  // Implicit VR names no VR, so other elements must decide: Bits Allocated of 8 or 16 makes Pixel
  // Data OB or OW, and a 3 in (5002,0103) makes the curve data of the same group FD.
  for (const auto& [bits, vr] : {std::pair{8, VR_OB}, {16, VR_OW}}) {
    load(implicitElement(TAG_BITS_ALLOCATED, word(bits)) + implicitElement(0x50020103, word(3)) +
         implicitElement(0x50023000, "12345678") + implicitElement(TAG_PIXEL_DATA, "ab"));
    EXPECT_EQ(dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA)->vr, vr);
    EXPECT_EQ(dataSet.FindChildElement(nullptr, 0x50023000)->vr, VR_FD);
    EXPECT_EQ(storedText(dataSet, TAG_PIXEL_DATA), "ab");
  }
}

TEST_F(Files, WhatAShortHeaderCannotHoldGetsALongOne) {
  // One byte more than the 16-bit length of a short header can state, which is at most 65535.
  const std::string big(65536, 'x');
  put(dataSet, TAG_LUT_DATA, VR_US, big);
  put(dataSet, kPrivate, VR_NONE, "ab");
  put(dataSet, kPrivate + 1, VR_FL, big);
  // A VR with a short header has to change: LUT Data goes from US to OW, and the private FL
  // becomes UN. The bytes stay the same. Comparing within EXPECT_TRUE keeps both long strings out
  // of a failure message.
  EXPECT_TRUE(savedText(dataSet, kBare) == longHeader(TAG_LUT_DATA, "OW", 65536) + big + longHeader(kPrivate, "UN", 2) +
                                               "ab" + longHeader(kPrivate + 1, "UN", 65536) + big);
}

// The file meta elements that a data set lacks are written for the save only.
TEST_F(Files, SavingLeavesTheDataSetAsItWas) {
  put(dataSet, TAG_PATIENT_NAME, VR_PN, "Name");
  // DICOM values have an even length: a UID is filled up with NUL and other text with a space. The
  // lengths of the library's own UID and name may change, so the padding is worked out.
  const auto padded = [](const std::string& text, char pad) { return text.size() % 2 ? text + pad : text; };
  const std::string syntax = explicitStart.substr(132);
  const std::string meta =
      longHeader(TAG_FILE_META_INFORMATION_VERSION, "OB", 2) + "\0\1"s + syntax +
      shortElement(TAG_IMPLEMENTATION_CLASS_UID, "UI", padded(DCM_IMPLEMENTATION_CLASS_UID, '\0')) +
      shortElement(TAG_IMPLEMENTATION_VERSION_NAME, "SH", padded(DCM_IMPLEMENTATION_VERSION_NAME, ' '));
  // The group length covers everything in `meta` but not its own element.
  EXPECT_EQ(savedText(dataSet), explicitStart.substr(0, 132) +
                                    shortElement(0x00020000, "UL", longWord(static_cast<uint32_t>(meta.size()))) +
                                    meta + name);
  EXPECT_THAT(tagsOf(dataSet), ElementsAre(TAG_PATIENT_NAME));
  dataSet.SetTransferSyntaxByKind(DCM_DS_IMPLICIT_LITTLE, DCM_COMPRESSION_NONE);
  // The header of the saved file names the encoding that was written, even where the data set's
  // own element names another. That element keeps its value.
  EXPECT_THAT(savedText(dataSet), AllOf(HasSubstr(syntax), EndsWith(name)));
  EXPECT_EQ(storedText(dataSet, TAG_TRANSFER_SYNTAX_UID), "1.2.840.10008.1.2\0"s);

  // No transfer syntax combines implicit VR with big endian, so the save is refused before any
  // file appears. Under a compressed syntax the same flags are harmless, as the syntax alone
  // settles the encoding: explicit VR little endian.
  constexpr uint32_t kImpossible = DCM_DS_BIG_ENDIAN | DCM_DS_IMPLICIT_VR;
  EXPECT_EQ(dataSet.SaveDS(dir.path("out").c_str(), kImpossible), DCM_BAD_PARAMETER);
  EXPECT_THAT(dir.list(), IsEmpty());
  dataSet.SetTransferSyntaxByKind(0, DCM_COMPRESSION_J2K);
  EXPECT_THAT(savedText(dataSet, kImpossible), AllOf(HasSubstr(UID_J2K), EndsWith(name)));
}

// A data set read without a meta header is saved with a whole one, made from its own attributes. The meta elements that
// a file has stay as they were.
TEST_F(Files, ASavedFileHasItsWholeMetaHeader) {
  // Two files come without a meta header, one in each byte order. The third has a meta header with
  // a class of its own, but lacks the version and the instance UID. Writing "like the original"
  // keeps pydicom from completing them.
  dir.runPython(R"(
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
def image():
  d = Dataset()
  d.SOPClassUID, d.SOPInstanceUID = '1.2.840.10008.5.1.4.1.1.7', '2.25.42'
  d.PatientName, d.Rows, d.Columns = 'No^Meta', 2, 2
  return d
for name, little in ('little', True), ('big', False):
  d = image()
  d.is_little_endian, d.is_implicit_VR = little, False
  d.save_as(name, write_like_original=True)
d = image()
d.preamble = bytes(128)
d.file_meta = FileMetaDataset()
d.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.77.1.1.1'
d.file_meta.TransferSyntaxUID = '1.2.840.10008.1.2.1'
d.file_meta.ImplementationClassUID = '2.25.99'
d.file_meta.SourceApplicationEntityTitle = 'ELSEWHERE'
d.is_little_endian, d.is_implicit_VR = True, False
d.save_as('partial', write_like_original=True)
)");
  for (const char* file : {"little", "big", "partial"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(dataSet.LoadDS(dir.path(file).c_str(), 0), DCM_SUCCESS);
    const std::string out = file + ".out"s;
    ASSERT_EQ(dataSet.SaveDS(dir.path(out).c_str(), 0), DCM_SUCCESS);
    // What the save added to the header went into the file and not into the data set.
    EXPECT_EQ(dataSet.FindChildElement(nullptr, TAG_FILE_META_INFORMATION_VERSION), nullptr);
  }
  // grep ends with status 1 when it finds nothing, which is the good outcome here, so `true` sets
  // the status right. Only warnings and complaints about the meta header are printed.
  EXPECT_EQ(dir.run("for f in *.out; do dcmdump $f 2>&1 >/dev/null; dciodvfy $f 2>&1 | grep FileMetaInformation; done"
                    " || true"),
            "");
  // In "partial" the class from the header stays although the data set has another, and only the
  // missing instance UID comes from the data set. No implementation version name is put beside the
  // foreign class UID. The final 5 counts the elements of the data set, so none was added or lost.
  EXPECT_EQ(
      dir.runPython(R"(
import pydicom
for name in 'little', 'big', 'partial':
  d = pydicom.dcmread(name + '.out')
  m = d.file_meta
  print(name, m.FileMetaInformationVersion.hex(), m.MediaStorageSOPClassUID, m.MediaStorageSOPInstanceUID,
        m.TransferSyntaxUID, m.ImplementationClassUID == '2.25.99', 'ImplementationVersionName' in m,
        m.get('SourceApplicationEntityTitle'), d.PatientName, d.Rows, d.Columns, len(d))
)"),
      "little 0001 1.2.840.10008.5.1.4.1.1.7 2.25.42 1.2.840.10008.1.2.1 False True None No^Meta 2 2 5\n"
      "big 0001 1.2.840.10008.5.1.4.1.1.7 2.25.42 1.2.840.10008.1.2.2 False True None No^Meta 2 2 5\n"
      "partial 0001 1.2.840.10008.5.1.4.1.1.77.1.1.1 2.25.42 1.2.840.10008.1.2.1 True False ELSEWHERE No^Meta 2 2 5\n");

  // A bare data set is still what a caller may ask for.
  EXPECT_EQ(dataSet.SaveDS(dir.path("bare").c_str(), kBare), DCM_SUCCESS);
  // The first four bytes are the tag (0008,0016) of SOP Class UID, where a file would have its
  // preamble.
  EXPECT_EQ(dir.readText("bare").substr(0, 4), word(0x0008) + word(0x0016));
}

TEST_F(Files, SavingOntoTheLoadedFileKeepsItsValues) {
  ASSERT_EQ(load("Front" + explicitStart.substr(5) + name), DCM_SUCCESS);
  // Another spelling of the same path, so comparing names would not reveal that the target is the
  // file that was loaded.
  const std::string otherName = dir.path("./in");
  const std::string before = dir.readText("in");
  // Taken before the save, while the file behind the data set is still the one that was loaded.
  const std::string expected = savedText(dataSet, DCM_DS_IMPLICIT_VR);
  {
    // The block ends the fault before the next save, which has to succeed. The failed one must
    // leave the file as it was, since the data set is saved from it once more.
    const InjectedFault full(Fault::fullDisk, 0);
    EXPECT_EQ(dataSet.SaveDS(otherName.c_str(), 0), DCM_WRITE_FAILED);
  }
  EXPECT_EQ(dir.readText("in"), before);
  EXPECT_EQ(dataSet.SaveDS(otherName.c_str(), DCM_DS_IMPLICIT_VR), DCM_SUCCESS);
  EXPECT_EQ(dir.readText("in"), expected);
  EXPECT_THAT(expected, StartsWith("Front"));

  ASSERT_EQ(load(explicitStart + name, DCM_LOAD_INTO_MEMORY), DCM_SUCCESS);
  // Emptying the file after the load shows that DCM_LOAD_INTO_MEMORY left no value behind on the
  // disk.
  dir.writeText("in", "");
  EXPECT_EQ(storedText(dataSet, TAG_PATIENT_NAME), "Name");
}

// Really closes the file, so that no handle stays open, and then returns one less than the default
// does, which the save must take for a failure.
int32_t WINAPI closeAndFail(FileHandle file, UserData) { return imgDefaultClose(file, 0) - 1; }

TEST_F(Files, EveryFailureOfASaveIsReported) {
  // A value of two chunks makes the save write in several steps, so that a failure can also strike
  // in the middle of a value.
  put(dataSet, kPrivate, VR_OB, std::string(2 * kValueChunkBytes, 'x'));
  const std::string path = dir.path("out");
  const auto save = [&] { return dataSet.SaveDS(path.c_str(), 0); };
  EXPECT_GE(failEachInTurn(Fault::write, save, [](uint16_t code) { EXPECT_EQ(code, DCM_WRITE_FAILED); }), 4);
  const Bytes whole = dir.read("out");
  // A failed allocation need not fail the save, as there may be a way round it. But a save that
  // reports success must have written the whole file.
  failEachInTurn(Fault::allocation, save,
                 [&](uint16_t code) { EXPECT_TRUE(code != DCM_SUCCESS || dir.read("out") == whole); });

  imgSetFileCallbacks(nullptr, nullptr, nullptr, nullptr, closeAndFail, 0);
  EXPECT_EQ(save(), DCM_WRITE_FAILED);
  // The callbacks hold for the whole process. They go back to the defaults, which null stands for,
  // before anything else closes a file.
  imgSetFileCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(dataSet.SaveDS(dir.path("no/out").c_str(), 0), DCM_OPEN_FAILED);

  const auto loadAgain = [&] { return dataSet.LoadDS(path.c_str(), DCM_LOAD_INTO_MEMORY); };
  EXPECT_GT(failEachInTurn(Fault::allocation, loadAgain, [](uint16_t code) { EXPECT_EQ(code, DCM_NO_MEMORY); }), 4);
}

// A save that fails writes nothing: the file of that name stays as it was, and no other is left beside it. Here for
// every write that fails, and for a directory offset that points at no record, which shows only halfway through.
TEST_F(Files, AFailedSaveLeavesTheFileAsItWas) {
  const std::string path = dir.path("out");
  const auto save = [&] { return dataSet.SaveDS(path.c_str(), 0); };
  put(dataSet, kPrivate, VR_OB, std::string(2 * kValueChunkBytes, 'x'));
  ASSERT_EQ(save(), DCM_SUCCESS);
  const std::string earlier = dir.readText("out");
  // The new value differs from the saved one in each byte, so even a part of it in the old file
  // would show.
  put(dataSet, kPrivate, VR_OB, std::string(2 * kValueChunkBytes, 'y'));
  const auto expectEarlier = [&](uint16_t code) {
    EXPECT_EQ(code, DCM_WRITE_FAILED);
    EXPECT_TRUE(dir.readText("out") == earlier);
    // The directory listing also reveals a temporary file that a failed save did not remove.
    EXPECT_THAT(dir.list(), ElementsAre("out"));
  };

  DicomElement* offset = put(dataSet, TAG_LAST_ROOT_RECORD_OFFSET, VR_UL, "");
  // No record has the key 2, so no offset can be worked out for this element.
  offset->directoryKey = 2;
  expectEarlier(save());
  EXPECT_EQ(dataSet.SaveDS(dir.path("new").c_str(), 0), DCM_WRITE_FAILED);
  EXPECT_THAT(dir.list(), ElementsAre("out"));
  // Without the element the save can succeed again, so what fails from here on is due to the
  // injected faults.
  dataSet.DeleteElement(offset);
  EXPECT_GE(failEachInTurn(Fault::write, save, expectEarlier), 4);
}

// What a load holds of a value and of its one frame: the value's length, the frame count, and the frame's result and
// bytes.
using ValueSeen = std::tuple<uint32_t, uint32_t, uint16_t, std::string>;

ValueSeen seenIn(CDicomDataSet& dataSet) {
  DicomElement* pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
  // The buffer has room for the frames of the cases below, of 1920 and 256 bytes. `size` goes in
  // as the room and comes back as the length of the frame, and a failed read counts as an empty
  // one.
  std::string frame(4096, '?');
  auto size = static_cast<uint32_t>(frame.size());
  const uint16_t code = dataSet.ReadFrameBytes(pixelData, 0, frame.data(), &size);
  frame.resize(code == DCM_SUCCESS ? size : 0);
  return {pixelData->length, dataSet.GetFrameCount(pixelData), code, frame};
}

// A value of odd length, as the end of a file can leave one, reads alike from the disk and from memory: with its pad
// byte. A save of either loads again as it was, through a file and through memory.
TEST_F(Files, AValueOfOddLengthReadsAlikeFromEveryStream) {
  const auto us = [](uint32_t tag, uint16_t value) { return shortElement(tag, "US", word(value)); };
  // With one sample of 8 bits a frame has as many bytes as pixels: 48 by 40 gives 1920, and 16 by
  // 16 gives 256. Pixel Data in the cases is one byte short of that.
  const auto image = [&](uint16_t rows, uint16_t columns) {
    return us(TAG_SAMPLES_PER_PIXEL, 1) + shortElement(TAG_PHOTOMETRIC_INTERPRETATION, "CS", "MONOCHROME2 ") +
           us(TAG_ROWS, rows) + us(TAG_COLUMNS, columns) + us(TAG_BITS_ALLOCATED, 8) + us(TAG_BITS_STORED, 8) +
           us(TAG_HIGH_BIT, 7) + us(TAG_PIXEL_REPRESENTATION, 0);
  };
  const struct {
    std::string bytes;
    ValueSeen expected;
  } cases[] = {
      // A native frame of 1920 bytes that the end of the file cut by one.
      {explicitStart + image(48, 40) + longHeader(TAG_PIXEL_DATA, "OB", 1919) + std::string(1919, 'p'),
       {1920, 1, DCM_SUCCESS, std::string(1919, 'p') + '\0'}},
      // Zeros, natively, under a compressed syntax that the library does not know, and an element out of order after
      // them, which a save puts first. Saved odd, the length of Pixel Data would begin with FF, and zeros would follow
      // it to the end of the file, as they do where the end of a file cut an undefined length.
      {fileStart("1.2.840.10008.1.2.4.201") + image(16, 16) + longHeader(TAG_PIXEL_DATA, "OB", 255) +
           std::string(255, '\0') + name,
       {256, 1, DCM_SUCCESS, std::string(256, '\0')}},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(bytes.size());
    ASSERT_EQ(load(bytes), DCM_SUCCESS);
    EXPECT_EQ(seenIn(dataSet), expected);
    // The stream is declared before the data set loaded from it, and so is destroyed after it.
    DicomStream memory;
    CDicomDataSet fromMemory;
    ASSERT_EQ(loadFromMemory(fromMemory, memory, bytes), DCM_SUCCESS);
    EXPECT_EQ(seenIn(fromMemory), expected);

    // Both ways of loading, each saved both ways, must end in the same value, length and frame.
    for (CDicomDataSet* loaded : {&dataSet, &fromMemory}) {
      ASSERT_EQ(loaded->SaveDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
      const std::string saved = savedText(*loaded);
      EXPECT_TRUE(saved == dir.readText("out"));
      DicomStream savedInMemory;
      CDicomDataSet again;
      ASSERT_EQ(again.LoadDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
      EXPECT_EQ(seenIn(again), expected);
      ASSERT_EQ(loadFromMemory(again, savedInMemory, saved), DCM_SUCCESS);
      EXPECT_EQ(seenIn(again), expected);
    }
  }
}

// Elements read without the load's mending keep the odd lengths of their stream, and a save pads each as DICOM Part 5
// section 7.1.1 says: a UID with NUL, other text with a space, and binary values, fragments among them, with a zero.
// The offset table points at the fragments as the save lays them out.
TEST_F(Files, ASaveWritesNoOddLength) {
  // Fragments of 3 and 2 bytes, so only the first needs padding and the second one moves by a
  // byte.
  const std::string first = "\xFF\xD8\xFF", second = "\xFF\xD9";
  const std::string elements =
      shortElement(TAG_SOP_INSTANCE_UID, "UI", "1.2.3") + shortElement(TAG_PATIENT_NAME, "PN", "Odd") +
      longHeader(kPrivate, "OB", 3) + "abc" + longHeader(TAG_PIXEL_DATA, "OB", -1) + implicitHeader(TAG_ITEM, 0) +
      implicitElement(TAG_ITEM, first) + implicitElement(TAG_ITEM, second) + implicitHeader(TAG_SEQUENCE_DELIMITER, 0);
  DicomStream stream;
  stream.Open(nullptr, DCM_STREAM_MEMORY);
  stream.Write(elements.data(), static_cast<uint32_t>(elements.size()));
  // Writing leaves the position at the end, so the stream is rewound before it is read.
  stream.Seek(0, ORIGIN_BEGIN);
  auto length = static_cast<uint32_t>(elements.size());
  ASSERT_EQ(dataSet.ReadElements(&stream, nullptr, DCM_DS_EXPLICIT_LITTLE | DCM_DS_META_HEADER, &length), DCM_SUCCESS);
  ASSERT_EQ(dataSet.FindChildElement(nullptr, TAG_PATIENT_NAME)->length, 3u);
  DicomElement* pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
  // The second offset is 12: an item header of 8 and the first fragment with its pad byte, 4. From
  // the stored length of 3 it would be 11.
  ASSERT_EQ(dataSet.RebuildOffsetTable(pixelData), DCM_SUCCESS);

  const std::string padded =
      shortElement(TAG_SOP_INSTANCE_UID, "UI", "1.2.3"s + '\0') + shortElement(TAG_PATIENT_NAME, "PN", "Odd ") +
      longHeader(kPrivate, "OB", 4) + "abc\0"s + longHeader(TAG_PIXEL_DATA, "OB", -1) +
      implicitElement(TAG_ITEM, longWord(0) + longWord(12)) + implicitElement(TAG_ITEM, first + '\0') +
      implicitElement(TAG_ITEM, second) + implicitHeader(TAG_SEQUENCE_DELIMITER, 0);
  const uint32_t flags = kBare | DCM_DS_EXPLICIT_LITTLE;
  EXPECT_EQ(savedText(dataSet, flags), padded);
  // Lengths and offsets that are worked out beforehand must count the pad bytes too, or they would
  // not fit what the save writes.
  EXPECT_EQ(dataSet.GetItemsLength(nullptr, flags), padded.size());
  EXPECT_EQ(dataSet.GetItemOffset(pixelData->lastChild, flags), padded.find(implicitElement(TAG_ITEM, second)));
}

TEST_F(Files, DirectoryOffsetsPointAtTheirRecords) {
  dataSet.InitDS(DCM_CLASS_BASIC_DIRECTORY, 0);
  DicomElement* records = dataSet.FindChildElement(nullptr, TAG_DIRECTORY_RECORD_SEQUENCE);
  DicomElement* first = addItem(dataSet, records);
  DicomElement* second = addItem(dataSet, records);
  // Gives the first record some content, so that the start of the second depends on the encoding
  // and on how lengths are written.
  put(dataSet, kSequence, VR_SQ, "", first);
  put(dataSet, TAG_REFERENCED_FILE_ID, VR_CS, "FILE", second);
  first->directoryKey = 1;
  // In memory the key stands for the target of an offset element, whose value the save fills in.
  // Two elements now point at key 2, which no record has yet, so the first save must fail and give
  // no text.
  put(dataSet, TAG_MRDR_DIRECTORY_RECORD_OFFSET, VR_UL, "", first)->directoryKey = 2;
  dataSet.FindChildElement(nullptr, TAG_LAST_ROOT_RECORD_OFFSET)->directoryKey = 2;
  EXPECT_EQ(savedText(dataSet), "");
  second->directoryKey = 2;

  for (const int options :
       {DCM_DS_EXPLICIT_BIG | DCM_SAVE_GROUP_LENGTHS, DCM_DS_IMPLICIT_LITTLE | DCM_SAVE_DEFINED_LENGTHS}) {
    ASSERT_EQ(dataSet.SaveDS(dir.path("out").c_str(), options), DCM_SUCCESS);
    CDicomDataSet loaded;
    ASSERT_EQ(loaded.LoadDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
    const DicomElement* read = loaded.FindChildElement(nullptr, TAG_DIRECTORY_RECORD_SEQUENCE);
    // After a load, the key of a record is its byte position in the file. The offset that was
    // read, the key and the position worked out by GetItemOffset must all agree.
    const uint32_t position = read->lastChild->directoryKey;
    EXPECT_EQ(storedText(loaded, TAG_LAST_ROOT_RECORD_OFFSET), longWord(position));
    EXPECT_EQ(loaded.GetItemOffset(read->lastChild, options | DCM_DS_META_HEADER), position);
    // The load follows the indirect reference: the first record takes over the file ID of the
    // record that its offset named, and the offset element is dropped.
    EXPECT_EQ(storedText(loaded, read->firstChild->firstChild), "FILE");
    EXPECT_THAT(tagsOf(loaded), Not(Contains(TAG_MRDR_DIRECTORY_RECORD_OFFSET)));
  }
}

TEST_F(Files, APartOfAValueIsCopiedInEitherByteOrder) {
  DicomStream target;
  target.Open(dir.path("out").c_str(), DCM_STREAM_CREATE | DCM_STREAM_WRITE);
  DicomElement* element = put(dataSet, kPrivate, VR_OW, "0123456789");
  // The first call writes "2345" as it is. The second starts at byte 2 of the target, so it
  // replaces "45" with "6789" swapped in pairs, "7698". The third asks for bytes 8 to 12 of a
  // value of 10 and must write nothing.
  EXPECT_TRUE(dataSet.CopyValueToStream(element, 2, 4, VR_OW, &target, 0, TRUE));
  EXPECT_TRUE(dataSet.CopyValueToStream(element, 6, 4, VR_OW, &target, 2, FALSE));
  EXPECT_FALSE(dataSet.CopyValueToStream(element, 8, 4, VR_OW, &target, 0, TRUE));
  target.Close(TRUE);
  EXPECT_EQ(dir.readText("out"), "237698");
  // A long header of 12 bytes and the value of 10.
  EXPECT_EQ(dataSet.GetGroupLength(element, DCM_DS_DEFAULT), 22u);
}

// Devices leave command elements in the files that they store, and converters an odd group before the meta group.
TEST_F(Files, CommandElementsStayInMemoryAndOutOfAFile) {
  constexpr uint32_t kOddGroup = 0x00010010;
  const std::string commands = shortElement(TAG_AFFECTED_SOP_CLASS_UID, "UI", "1.2.3\0"s) +
                               shortElement(TAG_COMMAND_FIELD, "US", word(1)) + shortElement(kOddGroup, "LO", "odd ");
  ASSERT_EQ(load(explicitStart + commands + name), DCM_SUCCESS);
  // In memory the elements stand in the order of their tags, so groups 0000 and 0001 come before
  // the meta group although the file had them after it.
  const std::vector<uint32_t> tags{TAG_AFFECTED_SOP_CLASS_UID, TAG_COMMAND_FIELD, kOddGroup, TAG_TRANSFER_SYNTAX_UID,
                                   TAG_PATIENT_NAME};
  EXPECT_EQ(tagsOf(dataSet), tags);
  ASSERT_EQ(dataSet.SaveDS(dir.path("out").c_str(), DCM_SAVE_GROUP_LENGTHS), DCM_SUCCESS);
  EXPECT_EQ(tagsOf(dataSet), tags);

  const std::string file = dir.readText("out");
  // The group length of group 0002 follows "DICM" directly, so nothing of a lower group went in
  // between.
  EXPECT_EQ(file.substr(DCM_PREAMBLE_BYTES, 10), "DICM" + word(2) + word(0) + "UL");
  EXPECT_THAT(dir.run("dcmdump out 2>&1"),
              AllOf(HasSubstr("(0002,0010) UI =LittleEndianExplicit"), HasSubstr("(0010,0010) PN [Name]"),
                    Not(HasSubstr("(0000,")), Not(HasSubstr("(0001,")), Not(HasSubstr("W: "))));
  EXPECT_EQ(dir.runPython("import pydicom\n"
                          "d = pydicom.dcmread('out')\n"
                          "print(d.file_meta.TransferSyntaxUID, d.PatientName, [t for t in d.keys() if t.group < 2])"),
            "1.2.840.10008.1.2.1 Name []\n");
  // A command set goes out bare, as a network peer reads it.
  EXPECT_THAT(savedText(dataSet, kBare | DCM_DS_IMPLICIT_LITTLE),
              StartsWith(implicitElement(TAG_AFFECTED_SOP_CLASS_UID, "1.2.3\0"s)));
}

// An endoscope's video, as another toolkit writes it, whatever syntax that toolkit knows of.
void writeTemplate(const ScratchDir& dir, const std::string& syntaxUid, const std::string& pixelData) {
  // `pixelData` is Python source that is pasted in as whole lines, each ending in a line break, or
  // is empty. The elements are written in explicit VR little endian whatever syntax the header
  // names, and nothing is compressed here.
  dir.runPython(
      "import pydicom\n"
      "from pydicom.dataset import Dataset, FileMetaDataset\n"
      "from pydicom.encaps import encapsulate\n"
      "d = Dataset()\n"
      "d.PatientName, d.Rows, d.Columns = 'Endoscope', 4, 4\n" +
      pixelData +
      "d.file_meta = FileMetaDataset()\n"
      "d.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.77.1.1.1'\n"
      "d.file_meta.MediaStorageSOPInstanceUID = '2.25.1'\n"
      "d.file_meta.TransferSyntaxUID = '" +
      syntaxUid +
      "'\n"
      "d.is_little_endian, d.is_implicit_VR = True, False\n"
      "with open('in', 'wb') as file:\n"
      "  file.write(bytes(128) + b'DICM')\n"
      "  out = pydicom.filebase.DicomFileLike(file)\n"
      "  out.is_little_endian, out.is_implicit_VR = True, False\n"
      "  pydicom.filewriter.write_file_meta_info(out, d.file_meta)\n"
      "  pydicom.filewriter.write_dataset(out, d)\n");
}

// A maker's syntax of implicit VR little endian keeps its words of Pixel Data in big-endian order, as readers of it
// know. They are read in the right order, and a save writes a standard file.
TEST_F(Files, APrivateSyntaxWithBigEndianPixelDataLoads) {
  const std::string uid = "1.2.840.113619.5.2";
  std::string image;
  for (const auto& [tag, value] : {std::pair(TAG_SAMPLES_PER_PIXEL, 1),
                                   {TAG_ROWS, 2},
                                   {TAG_COLUMNS, 2},
                                   {TAG_BITS_ALLOCATED, 16},
                                   {TAG_BITS_STORED, 16},
                                   {TAG_HIGH_BIT, 15}}) {
    image += implicitElement(tag, word(value));
  }
  // Four words of 16 bits, for two rows and two columns. The first is 0102 and lies in the file
  // with its high byte first, against the little-endian order of the elements around it.
  ASSERT_EQ(load(fileStart(uid) + implicitElement(TAG_PHOTOMETRIC_INTERPRETATION, "MONOCHROME2 ") + image +
                 implicitElement(TAG_PIXEL_DATA, "\x01\x02\x03\x04\xA0\xB0\xFF\xFE"s)),
            DCM_SUCCESS);
  EXPECT_EQ(shownText(dataSet, dataSet.FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID)), uid);
  DicomElement* pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
  std::string frame(8, '\0');
  uint32_t size = 8;
  ASSERT_EQ(dataSet.ReadFrameBytes(pixelData, 0, frame.data(), &size), DCM_SUCCESS);
  // Each pair of bytes has changed places, so a little-endian reader gets 0102 again for the first
  // word.
  EXPECT_EQ(frame, "\x02\x01\x04\x03\xB0\xA0\xFE\xFF"s);
  const std::string expected = "(7fe0,0010) OW 0102\\0304\\a0b0\\fffe";
  EXPECT_THAT(dir.run("dcmdump +P 7fe0,0010 in"), HasSubstr(expected));

  ASSERT_EQ(dataSet.SaveDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
  // The saved file has a standard label and swapped words, so a reader shows the same values
  // without knowing of the special syntax. The data set in memory keeps the UID that it was loaded
  // with.
  EXPECT_THAT(dir.run("dcmdump +P 0002,0010 +P 7fe0,0010 out 2>&1"),
              AllOf(HasSubstr("=LittleEndianImplicit"), HasSubstr(expected), Not(HasSubstr("W:"))));
  EXPECT_EQ(shownText(dataSet, dataSet.FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID)), uid);
}

// Every syntax but two has its data set in explicit VR little endian, also those that came after this library.
TEST_F(Files, TemplatesOfLaterTransferSyntaxesLoadAsExplicitVr) {
  const char* const later[] = {"1.2.840.10008.1.2.4.102", "1.2.840.10008.1.2.4.107", "1.2.840.10008.1.2.4.201",
                               "1.2.840.10008.1.2.4.110", "1.2.826.0.1.3680043.2.1143.7"};
  for (const char* uid : later) {
    SCOPED_TRACE(uid);
    writeTemplate(dir, uid,
                  "d.PixelData = encapsulate([b'video frames'])\n"
                  "d['PixelData'].VR, d['PixelData'].is_undefined_length = 'OB', True\n");
    ASSERT_EQ(dataSet.LoadDS(dir.path("in").c_str(), 0), DCM_SUCCESS);
    uint16_t flags = 0;
    uint32_t kind = 0;
    dataSet.GetInfo(nullptr, &flags);
    EXPECT_EQ(flags, DCM_DS_META_HEADER | DCM_DS_EXPLICIT_LITTLE);
    EXPECT_TRUE(dataSet.GetTransferSyntaxInfo(nullptr, &kind));
    // An unknown UID still loads. The frame can be counted, as that takes only the items, but to
    // decode it is refused with a code of its own.
    EXPECT_EQ(kind, DCM_COMPRESSION_OTHER);
    EXPECT_EQ(shownText(dataSet, dataSet.FindChildElement(nullptr, TAG_PATIENT_NAME)), "Endoscope");
    DicomElement* pixelData = dataSet.FindChildElement(nullptr, TAG_PIXEL_DATA);
    ASSERT_NE(pixelData, nullptr);
    EXPECT_EQ(dataSet.GetFrameCount(pixelData), 1u);
    BitmapDesc frame;
    EXPECT_EQ(dataSet.GetFrame(pixelData, &frame, sizeof frame, 0, 0, nullptr, 0), DCM_UNSUPPORTED_COMPRESSION);
    // Saved again, it keeps its label and its encapsulated Pixel Data.
    ASSERT_EQ(dataSet.SaveDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
    EXPECT_EQ(dir.runPython("import pydicom\n"
                            "from pydicom.encaps import generate_pixel_data_frame\n"
                            "d = pydicom.dcmread('out')\n"
                            "print(d.file_meta.TransferSyntaxUID, *generate_pixel_data_frame(d.PixelData))"),
              std::string(uid) + " b'video frames'\n");
  }

  // The two syntaxes that name implicit VR for the whole data set.
  for (const char* uid : {UID_IMPLICIT_LITTLE_ENDIAN, UID_PAPYRUS_IMPLICIT_LITTLE_ENDIAN}) {
    ASSERT_EQ(load(fileStart(uid) + implicitElement(TAG_PATIENT_NAME, "Name")), DCM_SUCCESS) << uid;
    EXPECT_EQ(storedText(dataSet, TAG_PATIENT_NAME), "Name");
  }

  // Outside the standard's root, the first element of the data set shows whether it is implicit VR. A save keeps the
  // encoding that goes with the UID, whatever it is asked for.
  const std::string privateUid = "1.2.826.0.1.3680043.2.1143.8";
  const std::string explicitElements = name + shortElement(TAG_PATIENT_ID, "LO", "ID");
  for (const std::string& elements :
       {explicitElements, implicitElement(TAG_PATIENT_NAME, "Name") + implicitElement(TAG_PATIENT_ID, "ID")}) {
    ASSERT_EQ(load(fileStart(privateUid) + elements), DCM_SUCCESS);
    // The checks at the head of a round look at the file that the round before saved with another
    // encoding asked. The flags must not have changed, because the private UID in the header says
    // nothing of the encoding and a reader has to find it anew.
    for (const uint32_t asked : {0u, uint32_t{DCM_DS_EXPLICIT_BIG}, uint32_t{DCM_DS_IMPLICIT_LITTLE}}) {
      uint16_t flags = 0;
      dataSet.GetInfo(nullptr, &flags);
      EXPECT_EQ(flags,
                DCM_DS_META_HEADER | (elements == explicitElements ? DCM_DS_EXPLICIT_LITTLE : DCM_DS_IMPLICIT_LITTLE));
      EXPECT_EQ(storedText(dataSet, TAG_PATIENT_NAME), "Name");
      EXPECT_EQ(shownText(dataSet, dataSet.FindChildElement(nullptr, TAG_TRANSFER_SYNTAX_UID)), privateUid);
      ASSERT_EQ(dataSet.SaveDS(dir.path("out").c_str(), asked), DCM_SUCCESS);
      ASSERT_EQ(dataSet.LoadDS(dir.path("out").c_str(), 0), DCM_SUCCESS);
    }
  }
  // With no element to judge by, explicit VR is assumed.
  ASSERT_EQ(load(fileStart(privateUid)), DCM_SUCCESS);
  uint16_t flags = 0;
  dataSet.GetInfo(nullptr, &flags);
  EXPECT_EQ(flags, DCM_DS_META_HEADER | DCM_DS_EXPLICIT_LITTLE);

  // A deflated data set cannot be parsed, and says so.
  writeTemplate(dir, UID_DEFLATED_EXPLICIT_LITTLE_ENDIAN, "");
  // The label alone decides this, as the elements that the template writes are not deflated. None
  // of them may be left in the data set.
  EXPECT_EQ(dataSet.LoadDS(dir.path("in").c_str(), 0), DCM_UNSUPPORTED_COMPRESSION);
  EXPECT_THAT(tagsOf(dataSet), IsEmpty());
}

}  // namespace
}  // namespace vexo::test
