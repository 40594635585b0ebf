/*
 * Drives a data set and the shared dictionary, VR, UID and IOD tables through the free dcm
 * functions. Member calls and free functions work on the same data set pointer.
 */
#include <gmock/gmock.h>

#include "dicom/flat/data_set.h"
#include "dicom/flat/images.h"
#include "dicom/flat/tables.h"
#include "fixtures.h"

namespace vexo::test {
namespace {

TEST(Flat, ADataSetIsUsedThroughItsPointerAndLeavesNoFileBehind) {
  // The saved image goes to one directory and the data set works in the other, so the last check
  // sees only what the data set left.
  ScratchDir dir, store;
  CDicomDataSet* dataSet = dcmCreateDataSet(store.path().c_str());
  ASSERT_TRUE(dataSet);
  dataSet->AddNativeFrame(addImage(*dataSet, 2, 2), bytesOf("abcd"));
  ASSERT_EQ(dcmSaveDS(dataSet, dir.path("image").c_str(), 0), DCM_SUCCESS);
  ASSERT_EQ(dcmLoadDS(dataSet, dir.path("image").c_str(), 0), DCM_SUCCESS);
  // Looked up again, since the load replaced the elements.
  DicomElement* pixelData = dcmFindFirstElement(dataSet, nullptr, TAG_PIXEL_DATA, FALSE);
  EXPECT_TRUE(dcmIsElementInDataSet(dataSet, pixelData));
  EXPECT_EQ(dcmGetFrameCount(dataSet, pixelData), 1u);
  dcmDestroyDataSet(dataSet);
  dcmDestroyDataSet(nullptr);
  EXPECT_THAT(store.list(), testing::IsEmpty());
}

TEST(Flat, EachTableIsReachedByItsOwnFunctions) {
  EXPECT_EQ(dcmFindDictionaryEntry(TAG_PIXEL_DATA)->vr, VR_OW);
  EXPECT_EQ(dcmFindVrEntry(VR_FD)->unitSize, 8);
  DicomUidEntry* entry = dcmInsertUidEntry("1.2.3", "Ours", DCM_UID_OTHER);
  EXPECT_EQ(dcmGetLastUidEntry(), entry);
  EXPECT_EQ(dcmIsUidEntry(entry), TRUE);
  // Takes the entry out again, as the table outlives this test.
  dcmDeleteUidEntry(entry);
  EXPECT_FALSE(dcmFindUidEntry("1.2.3"));

  DicomIodItem* iod = dcmFindIodClass(DCM_CLASS_BASIC_DIRECTORY);
  DicomIodItem* first = dcmGetFirstChildIodItem(iod);
  DicomIodItem* second = dcmGetIodModuleByIndex(DCM_CLASS_BASIC_DIRECTORY, 1);
  EXPECT_TRUE(dcmIsIodItem(second));
  EXPECT_EQ(dcmGetParentIodItem(second), iod);
  EXPECT_EQ(dcmGetNextIodItem(first, TRUE), second);
  // With FALSE the walk leaves the siblings: before the first child comes its parent.
  EXPECT_EQ(dcmGetPrevIodItem(first, FALSE), iod);
  EXPECT_EQ(dcmGetFirstIodItem(second, TRUE), first);
  EXPECT_EQ(dcmGetLastIodItem(first, TRUE), second);
}

}  // namespace
}  // namespace vexo::test
