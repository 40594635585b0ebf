/*
 * Checks how directory records are linked, walked, deleted and saved. Each test starts from an
 * empty directory data set, adds records to it, and then looks at the links, at what the walks
 * return, or at the tree as `outline` prints it. A link is an element whose directoryKey names the
 * record that it points at, so a test can bend one by writing another key into it. The last test
 * has other programs write and read the directory.
 */
#include <gmock/gmock.h>

#include "dicom/flat/data_set.h"
#include "dicom/io/meta_header.h"
#include "dicom/tables/iod_table.h"
#include "fixtures.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using testing::HasSubstr;

class Directory : public testing::Test {
 protected:
  Directory() { dataSet.InitDS(DCM_CLASS_BASIC_DIRECTORY, DCM_DS_DEFAULT); }

  // With FALSE, a new patient record gets no Patient ID, where TRUE gives it one.
  DicomElement* add(DicomElement* parent, const char* type) {
    return dcmInsertDirectoryRecord(&dataSet, parent, type, FALSE);
  }

  DicomElement* link(DicomElement* record, uint32_t tag) { return dcmFindDirectoryElement(&dataSet, record, tag); }

  // The initials of the types, with each lower level in brackets.
  std::string outline(DicomElement* record) {
    std::string text;
    // TRUE keeps the walk on one level, as the recursion goes down by itself. STUDY and SERIES
    // share an initial, so a series shows as E: a patient with one study, one series and two
    // images gives P(S(E(II))).
    for (; record; record = dcmGetNextRecord(&dataSet, record, TRUE)) {
      text += dcmGetRecordType(&dataSet, record) == std::string("SERIES") ? 'E' : *dataSet.GetRecordType(record);
      if (DicomElement* child = dcmGetFirstChildRecord(&dataSet, record)) text += '(' + outline(child) + ')';
    }
    return text;
  }
  std::string outline() { return outline(dcmGetFirstRecord(&dataSet, nullptr, TRUE)); }

  CDicomDataSet dataSet;
  ScratchDir dir;
};

TEST_F(Directory, NewRecordsAreLinkedAndTakeTheTypeOfTheirLevel) {
  DicomElement* first = dataSet.InsertDirectoryRecord(nullptr, "PATIENT", TRUE);
  // Without a parent this is the patient level, so the type asked for gives way to PATIENT.
  DicomElement* second = add(nullptr, "IMAGE");
  EXPECT_EQ(first->directoryKey, 1u);
  EXPECT_EQ(storedText(dataSet, TAG_FIRST_ROOT_RECORD_OFFSET), longWord(1));
  EXPECT_EQ(storedText(dataSet, TAG_LAST_ROOT_RECORD_OFFSET), longWord(2));
  EXPECT_EQ(storedText(dataSet, link(first, TAG_NEXT_RECORD_OFFSET)), longWord(2));
  EXPECT_EQ(storedText(dataSet, link(first, TAG_RECORD_IN_USE_FLAG)), word(0xFFFF));
  EXPECT_STREQ(dataSet.GetRecordType(second), "PATIENT");
  EXPECT_TRUE(dataSet.FindChildElement(first, TAG_PATIENT_ID));
  EXPECT_FALSE(dataSet.FindChildElement(second, TAG_PATIENT_ID));

  dataSet.DeleteDirectoryRecord(add(first, "STUDY"));
  EXPECT_EQ(storedText(dataSet, link(first, TAG_LOWER_LEVEL_RECORD_OFFSET)), longWord(0));
  // Nothing follows the deleted record, so the one before it is returned. Only key 1 is then in
  // use, and the next new key is 2 although three records were made.
  EXPECT_EQ(dataSet.DeleteDirectoryRecord(second), first);
  EXPECT_EQ(storedText(dataSet, TAG_LAST_ROOT_RECORD_OFFSET), longWord(1));
  EXPECT_EQ(dataSet.NewRecordKey(), 2u);
  EXPECT_FALSE(add(first, nullptr));
  // An element within a record is no record, and so cannot be a parent.
  EXPECT_FALSE(add(first->firstChild, "STUDY"));
}

// The records are added in another order than the links give: patient, study, series, lastPatient,
// lastStudy. With FALSE a walk goes through all levels in that linked order; with TRUE it stays on
// the level where it starts.
TEST_F(Directory, WalksFollowTheLinksAndNotTheSequence) {
  DicomElement* patient = add(nullptr, "PATIENT");
  DicomElement* lastPatient = add(nullptr, "PATIENT");
  DicomElement* lastStudy = add(lastPatient, "STUDY");
  DicomElement* study = add(patient, "STUDY");
  DicomElement* series = add(study, "SERIES");

  EXPECT_EQ(dataSet.GetNextRecord(series, FALSE), lastPatient);
  EXPECT_EQ(dcmGetPrevRecord(&dataSet, lastPatient, FALSE), series);
  EXPECT_EQ(dcmGetPrevRecord(&dataSet, lastPatient, TRUE), patient);
  EXPECT_EQ(dcmGetParentRecord(&dataSet, series), study);
  EXPECT_EQ(dcmGetRootRecord(&dataSet, series), patient);
  EXPECT_EQ(dataSet.GetFirstRecord(lastStudy, FALSE), patient);
  EXPECT_EQ(dcmGetLastRecord(&dataSet, nullptr, FALSE), lastStudy);
  EXPECT_EQ(dcmGetLastRecord(&dataSet, nullptr, TRUE), lastPatient);
  EXPECT_EQ(dcmFindFirstRecordOfType(&dataSet, nullptr, "STUDY", FALSE), study);
  EXPECT_EQ(dcmFindFirstRecordOfType(&dataSet, nullptr, "STUDY", TRUE), nullptr);
  EXPECT_EQ(dcmFindLastRecordOfType(&dataSet, nullptr, "SERIES", FALSE), series);
  EXPECT_EQ(dcmFindNextRecordOfSameType(&dataSet, study, FALSE), lastStudy);
  EXPECT_EQ(dcmFindNextRecordOfSameType(&dataSet, study, TRUE), nullptr);
  EXPECT_EQ(dcmFindPrevRecordOfSameType(&dataSet, lastStudy, FALSE), study);
  EXPECT_EQ(link(lastPatient, TAG_ITEM), lastStudy);
  EXPECT_EQ(link(study, TAG_PATIENT_ID), study);
  EXPECT_EQ(dcmGetRecord(&dataSet, study->lastChild), study);
  EXPECT_EQ(dcmGetRecord(&dataSet, link(study, TAG_FILE_SET_ID)), nullptr);
}

TEST_F(Directory, CyclesAndStaleLinksNeitherHangNorSpoilASave) {
  DicomElement* patient = add(nullptr, "PATIENT");
  DicomElement* inactive = add(nullptr, "PATIENT");
  DicomElement* study = add(patient, "STUDY");
  DicomElement* series = add(study, "SERIES");
  // Three bent links: the patient's next record is itself, the series has its own ancestor below
  // it, and the inactive patient claims a series that the study holds. The walk visits no record
  // twice and never reaches the inactive one.
  link(patient, TAG_NEXT_RECORD_OFFSET)->directoryKey = patient->directoryKey;
  link(series, TAG_LOWER_LEVEL_RECORD_OFFSET)->directoryKey = study->directoryKey;
  link(inactive, TAG_LOWER_LEVEL_RECORD_OFFSET)->directoryKey = series->directoryKey;
  EXPECT_EQ(outline(), "P(S(E))");
  EXPECT_EQ(dataSet.GetLastRecord(nullptr, FALSE), series);
  EXPECT_EQ(dataSet.DeleteDirectoryRecord(patient), inactive);
  EXPECT_EQ(outline(), "");
  EXPECT_NE(savedText(dataSet), "");
}

TEST_F(Directory, AFailedInsertionLeavesTheLinksWhole) {
  add(nullptr, "PATIENT");
  const std::string before = savedText(dataSet);
  const auto insert = [&] { return dataSet.InsertDirectoryRecord(nullptr, "PATIENT", TRUE); };
  // An insertion that got through in spite of the fault is undone first, so either way the saved
  // bytes must equal those from before.
  const auto check = [&](DicomElement* record) {
    if (record) dataSet.DeleteDirectoryRecord(record);
    EXPECT_EQ(savedText(dataSet), before);
  };
  EXPECT_GT(failEachInTurn(Fault::allocation, insert, check), 10);
}

TEST_F(Directory, AnotherProgramsDirectoryIsWalkedEditedAndReadBack) {
  for (const std::string name : {"A1", "A2", "B1"}) {
    CDicomDataSet image;
    AttributeWriter attributes(image);
    const std::string patient = name[0] == 'A' ? "1" : "2";
    image.AddNativeFrame(addImage(image, 2, 2), bytesOf("abcd"));
    attributes.setText(TAG_PATIENT_ID, patient);
    for (const uint32_t tag : {TAG_PATIENT_NAME, TAG_ACCESSION_NUMBER}) attributes.setEmpty(tag);
    // The UIDs derive from the patient, so A1 and A2 share a study and a series, and B1 has its
    // own.
    attributes.setText(TAG_STUDY_INSTANCE_UID, "1.2." + patient);
    attributes.setText(TAG_SERIES_INSTANCE_UID, "1.3." + patient);
    attributes.setText(TAG_STUDY_DATE, "12/19/2026");
    attributes.setText(TAG_STUDY_TIME, "10:30:15.0");
    attributes.setText(TAG_MODALITY, "OT");
    completeMetaHeader(attributes);
    ASSERT_EQ(image.SaveDS(dir.path(name).c_str(), 0), DCM_SUCCESS);
  }
  dir.run("dcmmkdir +I A1 A2 B1");
  const std::string path = dir.path("DICOMDIR");
  ASSERT_EQ(dataSet.LoadDS(path.c_str(), 0), DCM_SUCCESS);
  ASSERT_EQ(outline(), "P(S(E(II)))P(S(E(I)))");

  DicomElement* image = dataSet.FindFirstRecordOfType(nullptr, "IMAGE", FALSE);
  // A3 joins the series of A1 before A1 goes. Deleting the last patient takes its study, series
  // and image along, so six records remain with the new patient.
  put(dataSet, TAG_REFERENCED_FILE_ID, VR_CS, "A3", add(dataSet.GetParentRecord(image), "IMAGE"));
  dcmDeleteDirectoryRecord(&dataSet, image);
  dcmDeleteDirectoryRecord(&dataSet, dataSet.GetLastRecord(nullptr, TRUE));
  put(dataSet, TAG_PATIENT_ID, VR_LO, "3", dataSet.InsertDirectoryRecord(nullptr, "PATIENT", TRUE));
  EXPECT_EQ(outline(), "P(S(E(II)))P");
  ASSERT_EQ(dataSet.SaveDS(path.c_str(), 0), DCM_SUCCESS);

  // The reader finds records by their byte position in the file, so a wrong offset fails the
  // lookup. It follows the lower-level link (0004,1420) and the next link (0004,1400) from the
  // first root.
  EXPECT_THAT(dir.runPython(R"(
import pydicom
d = pydicom.dcmread('DICOMDIR')
at = {r.seq_item_tell: r for r in d.DirectoryRecordSequence}
def level(offset):
    if not offset: return ''
    r = at[offset]
    name = r.get('PatientID') or r.get('ReferencedFileID') or r.DirectoryRecordType
    return f'{name}({level(r[0x00041420].value)})' + level(r[0x00041400].value) if r.RecordInUseFlag else '?'
print(level(d[0x00041200].value), at[d[0x00041202].value].PatientID, len(at))
)"),
              HasSubstr("1(STUDY(SERIES(A2()A3())))3() 3 6"));
}

}  // namespace
}  // namespace vexo::test
