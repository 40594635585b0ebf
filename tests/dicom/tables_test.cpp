/*
 * Checks the lookup tables for tags, value representations, UIDs and object definitions, and the
 * generator of new UIDs. The built-in contents are compared with an outside dictionary or sampled
 * for known rows, while local table objects serve for inserting, renaming and deleting. Returned
 * row pointers are compared directly, since they show which of several matching rows a search
 * picks.
 */
#include <gmock/gmock.h>

#include <set>
#include <sstream>
#include <thread>

#include "dicom/base/uid.h"
#include "dicom/tables/dictionary.h"
#include "dicom/tables/iod_table.h"
#include "dicom/tables/uid_table.h"
#include "dicom/tables/vr_table.h"
#include "fixtures.h"

namespace vexo::test {
namespace {

using namespace testing;

TEST(Dictionary, AgreesWithAnIndependentOne) {
  // Python prints the tag as a decimal number. The spaces are taken out of the VR column so that
  // "US or SS" arrives as the single word "USorSS".
  std::istringstream rows(ScratchDir().runPython(R"(
from pydicom.datadict import DicomDictionary
for tag, row in DicomDictionary.items(): print(tag, row[0].replace(' ', '')))"));
  int compared = 0;
  std::vector<uint32_t> different;
  uint32_t tag = 0;
  for (std::string choices; rows >> tag >> choices;) {
    const DicomDictEntry* entry = dcmFindDictionaryEntry(tag);
    // Tags that this dictionary lacks are skipped; the test compares VRs, not completeness.
    if (!entry || groupOf(tag) == DCM_ITEM_GROUP) continue;
    ++compared;
    // The VR code holds its first letter in the high byte and the second in the low byte. A row
    // agrees when its two letters are among the choices.
    if (choices.find({static_cast<char>(entry->vr >> 8), static_cast<char>(entry->vr)}) == std::string::npos) {
      different.push_back(tag);
    }
  }
  // Without a minimum, an empty output of the script would pass.
  EXPECT_GT(compared, 4000);
  EXPECT_THAT(different, IsEmpty());
}

TEST(Dictionary, FindsRepeatingElementsAndLetsTheEarliestRowWin) {
  CDicomDictionary dictionary;
  dictionary.Load();
  const uint32_t rows = dictionary.Count();
  // A second load must not add the rows again.
  dictionary.Load();
  EXPECT_EQ(dictionary.Count(), rows);
  // One row serves a whole family of tags through its mask, so the tag asked for can differ from
  // the code of the row found, as 0x00280412 does from 0x00280402 below.
  EXPECT_STREQ(dictionary.Find(0x60020010)->name, "Overlay Rows");
  EXPECT_STREQ(dictionary.Find(0x00203105)->name, "Source Image IDs");
  EXPECT_EQ(dictionary.Find(0x00280412)->code, 0x00280402u);
  EXPECT_EQ(dictionary.Find(TAG_PIXEL_DATA)->code, TAG_PIXEL_DATA);
  EXPECT_EQ(dictionary.Find(TAG_PIXEL_DATA)->vr, VR_OW);
  EXPECT_EQ(dictionary.Find(TAG_LUT_DATA)->vr, VR_US);
  // A divider of 2 without an upper bound means that the values come in pairs.
  EXPECT_EQ(dictionary.Find(0x00181620)->vmDivider, 2u);
  EXPECT_EQ(dictionary.Find(0x00181620)->vmMax, DCM_VM_UNBOUNDED);

  DicomDictEntry* masked = dictionary.Find(0x60020010);
  DicomDictEntry* exact = dictionary.Insert(0x60020010, 0xFFFFFFFF, std::string("Mine").c_str(), VR_UL, 1, 1, 1);
  // The exact row came later, so the masked one still wins until it is deleted.
  EXPECT_EQ(dictionary.Find(0x60020010), masked);
  dictionary.Delete(masked);
  EXPECT_EQ(dictionary.Find(0x60020010), exact);
  EXPECT_FALSE(dictionary.SetName(exact, nullptr));
  // The temporary string dies with this statement, so the table must have copied the name for the
  // check below to hold.
  EXPECT_TRUE(dictionary.SetName(exact, std::string("Renamed").c_str()));
  EXPECT_STREQ(dictionary.GetLast()->name, "Renamed");
  EXPECT_EQ(dictionary.Insert(1, 1, nullptr, VR_UL, 1, 1, 1), nullptr);
}

TEST(Tables, HoldTheVrsAndUids) {
  EXPECT_EQ(dicomVrTable().Count(), 27u);
  EXPECT_EQ(dicomVrTable().Find(VR_PN)->flags, DCM_VR_MULTI_TEXT | DCM_VR_LENGTH_PER_GROUP);
  EXPECT_EQ(GetVrUnitSize(VR_FD), 8);
  // An unknown VR is treated as single bytes.
  EXPECT_EQ(GetVrUnitSize(vrCode("ZZ")), 1);
  EXPECT_EQ(dicomUidTable().Find(UID_JPEG_LOSSLESS_FIRST_ORDER)->type, DCM_UID_COMPRESSED_SYNTAX);
  EXPECT_EQ(dicomUidTable().Find(UID_EXPLICIT_BIG_ENDIAN)->type, DCM_UID_NATIVE_SYNTAX);

  CDicomUidTable uids;
  // The two entries share one UID. The earlier one is found, and deleting it returns the one that
  // follows.
  DicomUidEntry* first = uids.Insert(std::string("1.2").c_str(), "First", DCM_UID_OTHER);
  DicomUidEntry* second = uids.Insert("1.2", "Second", DCM_UID_OTHER);
  EXPECT_EQ(uids.Find("1.2"), first);
  EXPECT_EQ(uids.Delete(first), second);
  EXPECT_EQ(uids.Find("1.2"), second);
  CDicomVrTable vrs;
  const DicomVrEntry* added = vrs.Insert(VR_OD, "Other Double", 0, DCM_VR_BINARY, 8);
  EXPECT_EQ(vrs.Find(VR_OD), added);
  // An entry added to a local table must not appear in the shared one.
  EXPECT_FALSE(dicomVrTable().Contains(added));
}

// The query levels have no SOP class UID to be recognised by.
TEST(IodTable, EveryClassMakesADataSetThatIsRecognised) {
  constexpr uint32_t kFirstQueryLevel = 72, kLastQueryLevel = 80;
  CDicomDataSet dataSet;
  for (uint32_t code = 0; code < DCM_CLASS_COUNT; ++code) {
    // The same data set is used for each class, so anything left from the previous one could spoil
    // the recognition.
    dataSet.InitDS(code, 0);
    const bool isQueryLevel = code >= kFirstQueryLevel && code <= kLastQueryLevel;
    uint32_t found = 0;
    EXPECT_EQ(dataSet.GetClass(&found), !isQueryLevel) << code;
    EXPECT_EQ(found, isQueryLevel ? DCM_CLASS_UNKNOWN : code);
    EXPECT_GT(tagsOf(dataSet).size(), 5u) << code;
  }
}

TEST(IodTable, ItemsCanBeAddedRenamedAndDeleted) {
  CDicomIodTable table;
  // The description lists several UIDs with a backslash between them, and the class can be found
  // by the second as well.
  DicomIodItem* iod = table.AddItem(nullptr, FALSE, 200, "Class", DCM_IOD_CLASS, DCM_USAGE_U, "1.2\\1.23");
  DicomIodItem* module = table.AddItem(iod, FALSE, 7, "Module", DCM_IOD_MODULE, DCM_USAGE_M, "");
  DicomIodItem* sibling = table.AddItem(module, FALSE, 8, "Next", DCM_IOD_MODULE, DCM_USAGE_M, "");
  DicomIodItem* row = table.AddItem(module, TRUE, TAG_ROWS, "Rows", DCM_IOD_ELEMENT, DCM_TYPE_1, "");
  // With TRUE the new item needs an existing one to go into, so null is refused.
  EXPECT_EQ(table.AddItem(nullptr, TRUE, 9, "Orphan", DCM_IOD_MODULE, DCM_USAGE_M, ""), nullptr);
  EXPECT_EQ(table.GetModuleCount(200), 2u);
  EXPECT_EQ(table.GetModuleByIndex(200, 1), sibling);
  EXPECT_EQ(table.GetClassOf(row), iod);
  EXPECT_EQ(table.FindClassByUid("1.23"), iod);
  EXPECT_TRUE(table.SetItemDescription(iod, "1.234"));
  // UIDs are compared whole: "1.23" must not match as the beginning of "1.234".
  EXPECT_EQ(table.FindClassByUid("1.23"), nullptr);
  EXPECT_TRUE(table.SetItemName(sibling, "Other"));
  // Deleting returns the item that follows, and the row inside the module goes with it.
  EXPECT_STREQ(table.DeleteItem(module)->name, "Other");
  EXPECT_EQ(table.FindItem(nullptr, TAG_ROWS, DCM_IOD_ELEMENT, FALSE), nullptr);
}

TEST(NewUids, AreValidAndDifferAcrossThreads) {
  std::vector<std::string> made[4];
  std::vector<std::thread> threads;
  for (auto& list : made) {
    // Each thread fills its own list, so no lock is needed here, and the lists are read after all
    // threads have been joined.
    threads.emplace_back([&list] {
      while (list.size() < 2000) list.emplace_back(dcmCreateUid().data());
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string prefix = std::string(DCM_UID_ROOT) + ".0.1";
  std::set<std::string> all;
  for (const auto& list : made) all.insert(list.begin(), list.end());
  // A set drops duplicates, so four threads with 2000 UIDs each leave 8000 entries only if all
  // differ.
  EXPECT_EQ(all.size(), 8000u);
  for (const std::string& uid : all) {
    // After the prefix come exactly 40 characters, all digits.
    ASSERT_TRUE(uid.starts_with(prefix) && uid.size() == prefix.size() + 40 &&
                uid.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
        << uid;
  }
}

}  // namespace
}  // namespace vexo::test
