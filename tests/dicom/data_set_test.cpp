/*
 * GoogleTest cases that drive CDicomDataSet, and the tree template CDicomTree, through their
 * public calls and compare the outcome with exact expected values. A data set is filled by helpers
 * such as put, addItem and addImage, changed or searched, and then read back as a list of tags,
 * stored text or a return code. The tests build their own data sets and share none; the allocator
 * mode is set by a free function, so the last test puts it back before it ends.
 */
#include <gmock/gmock.h>

#include <map>

#include "dicom/tables/iod_table.h"
#include "fixtures.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using namespace testing;

constexpr uint32_t kSequence = TAG_REFERENCED_IMAGE_SEQUENCE;

// Walks the module list of a class by name and gives the module's code. The name must belong to
// that class, because the loop has no stop at the end of the list.
uint32_t moduleNamed(uint32_t classCode, std::string_view name) {
  const DicomIodItem* module = dicomIodTable().FindClass(classCode)->firstChild;
  while (std::string_view{module->name} != name) module = module->next;
  return module->code;
}

TEST(Tree, LinksAtEveryPosition) {
  struct Node : DicomTreeNode<Node> {
    char name = 0;
  };
  CDicomTree<Node> tree;
  // Each name is the letter of the place the node should end up in, so a correct tree reads a to i
  // in depth-first order although the nodes go in as b, f, a, h, g, e, d, c, i.
  const auto add = [&](char name, Node* reference, TreePosition position) {
    Node* node = tree.Insert(reference, position);
    node->name = name;
    return node;
  };
  Node* root = add('b', nullptr, TreePosition::lastChild);
  Node* child = add('f', root, TreePosition::firstChild);
  add('a', root, TreePosition::firstSibling);
  add('h', child, TreePosition::lastSibling);
  add('g', child, TreePosition::after);
  add('e', child, TreePosition::before);
  add('d', child, TreePosition::firstSibling);
  add('c', root, TreePosition::firstChild);
  add('i', root, TreePosition::lastSibling);
  std::string backward;
  // Walking from the last node back to the first tests the previous links, and hence the word
  // reads in reverse.
  for (Node* node = tree.GetLast(nullptr, false); node; node = tree.GetPrev(node, false)) backward += node->name;
  EXPECT_EQ(backward, "ihgfedcba");
  // Counts the nodes on the level of f, which are c to h, so 6; the roots a, b and i are left out.
  EXPECT_EQ(tree.Count(child, true), 6u);
  EXPECT_EQ(tree.Verify(), nullptr);
  // Breaks the link from g back to f. Verify then names f, the node whose next neighbour no longer
  // points back to it.
  Node* previous = std::exchange(child->next->previous, nullptr);
  EXPECT_EQ(tree.Verify(), child);
  // The link has to be whole again before the loop below takes the nodes out one at a time.
  child->next->previous = previous;
  while (Node* node = tree.firstUnder(nullptr)) tree.Remove(node);
}

TEST(Elements, KeepTagOrderAndRefuseWhatDoesNotBelong) {
  CDicomDataSet dataSet;
  DicomElement* id = put(dataSet, TAG_PATIENT_ID, VR_NONE, "");
  DicomElement* sequence = put(dataSet, kSequence, VR_NONE, "");
  DicomElement* name = put(dataSet, TAG_PATIENT_NAME, VR_NONE, "");
  // The first item is appended, the next goes in at index 0 and pushes it back, and the third goes
  // in at index 1 between them. The variable names give the final order.
  DicomElement* last = addItem(dataSet, sequence);
  DicomElement* first = addItem(dataSet, sequence, 0);
  DicomElement* middle = addItem(dataSet, sequence, 1);
  DicomElement* nested = put(dataSet, TAG_PATIENT_ID, VR_NONE, "", middle);
  // The list is depth-first: an item's contents follow the item, so the nested patient ID comes
  // before the patient name of the top level.
  EXPECT_THAT(tagsOf(dataSet),
              ElementsAre(kSequence, TAG_ITEM, TAG_ITEM, TAG_PATIENT_ID, TAG_ITEM, TAG_PATIENT_NAME, TAG_PATIENT_ID));
  EXPECT_EQ(name->vr, VR_PN);
  // The patient name is refused because its level already holds one. The others are a group length
  // (element number 0) and tags that mark structure, which cannot be inserted as ordinary
  // elements.
  for (const uint32_t tag : {TAG_PATIENT_NAME, 0x00100000u, TAG_ITEM_DELIMITER, TAG_SEQUENCE_DELIMITER, 0xFFFCFFFCu}) {
    EXPECT_EQ(dataSet.InsertElement(id, FALSE, tag, VR_NONE, FALSE, 0), nullptr) << std::hex << tag;
  }
  EXPECT_EQ(addItem(dataSet, name), nullptr);

  // With FALSE the search covers the whole tree from its start, not from the given element, so the
  // nested ID is met first. With TRUE it stays on the level of the given element.
  EXPECT_EQ(dataSet.FindFirstElement(name, TAG_PATIENT_ID, FALSE), nested);
  EXPECT_EQ(dataSet.FindFirstElement(name, TAG_PATIENT_ID, TRUE), id);
  EXPECT_EQ(dataSet.FindNextElement(nested, FALSE), id);
  EXPECT_EQ(dataSet.FindPrevElement(id, FALSE), nested);
  EXPECT_EQ(dataSet.FindPrevElement(id, TRUE), nullptr);
  EXPECT_EQ(dataSet.FindLastElement(first, TAG_ITEM, TRUE), last);
  EXPECT_EQ(dataSet.GetRootElement(nested), sequence);
  EXPECT_EQ(dataSet.GetParentElement(nested), middle);
  // Depth counts from zero at the top: sequence 0, item 1, nested element 2.
  EXPECT_EQ(dataSet.GetElementDepth(nested), 2u);
  // Deleting returns an element that remains nearby: the item before, then the item after, and the
  // parent sequence once no sibling is left.
  EXPECT_EQ(dataSet.DeleteElement(last), middle);
  EXPECT_EQ(dataSet.DeleteElement(first), middle);
  EXPECT_EQ(dataSet.DeleteElement(middle), sequence);
}

TEST(Elements, VolatileOnesAreSteppedOver) {
  CDicomDataSet dataSet;
  DicomElement* pixelData = addImage(dataSet, 1, 2);
  dataSet.AddEncapsulatedFrame(pixelData, bytesOf("ab"));
  dataSet.SetTransferSyntaxByKind(0, DCM_COMPRESSION_JPEG);
  DicomElement* name = put(dataSet, TAG_PATIENT_NAME, VR_PN, "");
  // With FALSE as the last argument volatile elements are skipped, so a walk in either direction
  // meets just the name and the pixel data.
  EXPECT_EQ(dataSet.GetFirstElement(nullptr, FALSE, FALSE), name);
  EXPECT_EQ(dataSet.GetNextElement(name, FALSE, FALSE), pixelData);
  EXPECT_EQ(dataSet.GetPrevElement(pixelData, TRUE, FALSE), name);
  EXPECT_EQ(dataSet.GetLastElement(nullptr, FALSE, FALSE), pixelData);
  EXPECT_EQ(dataSet.GetChildElement(pixelData, FALSE), nullptr);
  EXPECT_EQ(dataSet.GetChildElement(pixelData, TRUE), pixelData->firstChild);
}

// The user data is the address of an int, which must outlive the callback's use. Other events add
// 0, so they do not disturb the count.
uint32_t WINAPI countForeign(DicomElement*, uint32_t event, UserData count) {
  return *reinterpret_cast<int*>(count) += event == DCM_FOREIGN_ELEMENT ? 1 : 0;
}

TEST(Elements, ThoseOfAnotherDataSetAreRefusedAndReported) {
  CDicomDataSet dataSet, other;
  DicomElement* foreign = put(other, TAG_PATIENT_NAME, VR_PN, "AB");
  // Gives the foreign element a following neighbour, so the null from GetNextElement below means
  // refusal and not the end of the list.
  put(other, TAG_PATIENT_ID, VR_LO, "");
  int reports = 0;
  dataSet.SetBadElementCallback(countForeign, reinterpret_cast<UserData>(&reports));
  EXPECT_EQ(dataSet.GetNextElement(foreign, FALSE, TRUE), nullptr);
  EXPECT_EQ(dataSet.DeleteElement(foreign), nullptr);
  EXPECT_EQ(dataSet.GetStringValue(foreign, 0, 1), nullptr);
  EXPECT_FALSE(dataSet.ConvertTextToValue(foreign, "X", 1));
  EXPECT_EQ(dataSet.DeleteFrames(foreign, 0, 1), DCM_BAD_PARAMETER);
  // One report for each of the five refused calls; the next check shows that the element in its
  // own data set kept its value.
  EXPECT_EQ(reports, 5);
  EXPECT_EQ(storedText(other, foreign), "AB");
}

TEST(InitDS, GivesTheElementsOfTheClass) {
  CDicomDataSet dataSet;
  dataSet.InitDS(DCM_CLASS_SC_IMAGE, DCM_DS_DEFAULT);
  EXPECT_EQ(storedText(dataSet, TAG_MODALITY), "OT");
  // Nine characters are stored with a trailing space, since DICOM values have even length.
  EXPECT_EQ(storedText(dataSet, TAG_SOURCE_APPLICATION_ENTITY_TITLE), "VEXOSUITE ");
  EXPECT_THAT(tagsOf(dataSet), IsSupersetOf({TAG_CONVERSION_TYPE, TAG_DATE_OF_SECONDARY_CAPTURE, TAG_PIXEL_DATA}));
  EXPECT_EQ(dataSet.FindChildElement(nullptr, kSequence)->childCount, 1u);

  // A second InitDS on the same object starts afresh: nothing of the image class is left in the
  // list.
  dataSet.InitDS(DCM_CLASS_BASIC_DIRECTORY, 0);
  EXPECT_THAT(tagsOf(dataSet), ElementsAre(0x00020002, 0x00020016, 0x00041130, 0x00041200, 0x00041202, 0x00041212,
                                           0x00041220, TAG_SOP_CLASS_UID));
  DicomElement* records = dataSet.FindChildElement(nullptr, TAG_DIRECTORY_RECORD_SEQUENCE);
  constexpr uint32_t kPatientKeys = 150, kFileSetIdentification = 148;
  // The same module is refused at the top level and accepted under the record sequence, where its
  // elements land in a new item.
  EXPECT_FALSE(dataSet.InsertModule(nullptr, kPatientKeys, 0, FALSE));
  ASSERT_TRUE(dataSet.InsertModule(records, kPatientKeys, 0, FALSE));
  EXPECT_NE(dataSet.FindChildElement(records->firstChild, TAG_PATIENT_ID), nullptr);
  EXPECT_EQ(dataSet.FindModule(kFileSetIdentification), nullptr);

  uint32_t classCode = 0;
  uint16_t flags = 0;
  // The group length flag concerns saving and is not among the flags GetInfo gives back.
  dataSet.InitDS(DCM_CLASS_UNKNOWN, DCM_DS_NO_META_HEADER | DCM_DS_IMPLICIT_VR | DCM_SAVE_GROUP_LENGTHS);
  dataSet.GetInfo(&classCode, &flags);
  EXPECT_THAT(tagsOf(dataSet), IsEmpty());
  EXPECT_EQ(classCode, DCM_CLASS_UNKNOWN);
  EXPECT_EQ(flags, DCM_DS_NO_META_HEADER | DCM_DS_IMPLICIT_LITTLE);
}

TEST(Modules, AreDeletedAndInsertedWhole) {
  CDicomDataSet dataSet;
  dataSet.InitDS(DCM_CLASS_SC_IMAGE, 0);
  const uint32_t patient = moduleNamed(DCM_CLASS_SC_IMAGE, "Patient");
  const auto whole = tagsOf(dataSet);
  const uint32_t present = dataSet.CountPresentModules();
  EXPECT_EQ(present, dicomIodTable().GetModuleCount(DCM_CLASS_SC_IMAGE));
  EXPECT_EQ(dataSet.GetPresentModuleByIndex(0)->module, patient);
  // Inserting a module that is already present succeeds and adds no duplicates.
  EXPECT_NE(dataSet.InsertModuleByCode(patient, TRUE), nullptr);
  EXPECT_EQ(tagsOf(dataSet), whole);

  dataSet.DeleteModule(patient);
  dataSet.DeleteModule(moduleNamed(DCM_CLASS_SC_IMAGE, "Image Pixel"));
  // Rows stays although its module was deleted, yet both deleted modules drop out of the count of
  // those present.
  EXPECT_THAT(tagsOf(dataSet), AllOf(Not(Contains(TAG_PATIENT_NAME)), Contains(TAG_ROWS)));
  EXPECT_EQ(dataSet.CountPresentModules(), present - 2);
  EXPECT_EQ(dataSet.InsertModuleByCode(patient, FALSE)->count, 4u);
}

TEST(CopyDS, ReplacesValuesAndFramesButAddsItems) {
  CDicomDataSet source, target;
  source.InitDS(DCM_CLASS_UNKNOWN, DCM_DS_EXPLICIT_BIG);
  source.SetPreamble(bytesOf("front").data(), 5);
  put(source, TAG_PATIENT_NAME, VR_PN, "Abc");
  // Three bytes more than one chunk, so a copy made in chunks also has to handle a short last
  // piece.
  put(source, TAG_PATIENT_ID, VR_LO, std::string(kValueChunkBytes + 3, 'x'),
      addItem(source, put(source, kSequence, VR_SQ, "")));
  source.AddEncapsulatedFrame(addImage(source, 1, 1), bytesOf("frame"));
  ASSERT_EQ(target.CopyDS(nullptr, &source, nullptr), DCM_SUCCESS);
  // Compared inside EXPECT_TRUE so that a failure does not print both complete saved files.
  EXPECT_TRUE(savedText(target) == savedText(source));

  // The second copy meets a target that is already filled. The longer name is replaced and leaves
  // no tail, the frame count stays 1, but the sequence gains the source's item again: 1 + 1 = 2.
  put(target, TAG_PATIENT_NAME, VR_PN, "A much longer name");
  ASSERT_EQ(target.CopyDS(nullptr, &source, nullptr), DCM_SUCCESS);
  EXPECT_EQ(storedText(target, TAG_PATIENT_NAME), "Abc ");
  EXPECT_EQ(target.FindChildElement(nullptr, kSequence)->childCount, 2u);
  EXPECT_EQ(target.GetFrameCount(nullptr), 1u);
  EXPECT_EQ(source.CopyDS(nullptr, &source, nullptr), DCM_BAD_PARAMETER);
  // Comes last because copies are expected to fail from here on.
  const InjectedFault full(Fault::fullDisk, 0);
  EXPECT_EQ(target.CopyDS(nullptr, &source, nullptr), DCM_WRITE_FAILED);
}

TEST(Preamble, StartsAsZerosAndTakesAndGivesAtMost128Bytes) {
  CDicomDataSet dataSet;
  // The buffer behind preambleOf starts as question marks, so those that remain show which bytes
  // were not written: 128 zeros, then two untouched.
  EXPECT_EQ(preambleOf(dataSet, DCM_PREAMBLE_BYTES + 2), std::string(DCM_PREAMBLE_BYTES, '\0') + "??");

  const std::string longer = std::string(DCM_PREAMBLE_BYTES, 'a') + "bc";
  dataSet.SetPreamble(bytesOf(longer).data(), static_cast<uint16_t>(longer.size()));
  // A short preamble overwrites only its own length: "front" replaces 5 bytes and the other 123
  // keep their 'a'. The "bc" past byte 128 was dropped.
  dataSet.SetPreamble(bytesOf("front").data(), 5);
  EXPECT_EQ(preambleOf(dataSet, DCM_PREAMBLE_BYTES + 2), "front" + std::string(DCM_PREAMBLE_BYTES - 5, 'a') + "??");
  EXPECT_EQ(preambleOf(dataSet, 3), "fro" + std::string(DCM_PREAMBLE_BYTES - 1, '?'));
  // Null pointers are accepted and change nothing, and ClearDS keeps the preamble too, as the last
  // check shows.
  dataSet.SetPreamble(nullptr, DCM_PREAMBLE_BYTES);
  dataSet.GetPreamble(nullptr, DCM_PREAMBLE_BYTES);
  dataSet.ClearDS();
  EXPECT_EQ(preambleOf(dataSet, 5), "front" + std::string(DCM_PREAMBLE_BYTES - 3, '?'));
}

struct Findings {
  CDicomDataSet& dataSet;
  std::map<uint32_t, uint32_t> byTag;

  // Collects the problem bits per tag, then tries to delete the element and clear the data set in
  // the middle of the validation. Returning 1 lets the run go on to the next element.
  static uint32_t WINAPI record(DicomElement* element, uint32_t problems, UserData user) {
    auto& findings = *reinterpret_cast<Findings*>(user);
    findings.byTag[element->tag] |= problems;
    findings.dataSet.DeleteElement(element);
    findings.dataSet.ClearDS();
    return 1;
  }
};

TEST(ValidateDS, ReportsEachProblemAndLetsTheCallbackChangeNothing) {
  CDicomDataSet dataSet;
  dataSet.SetClassAttributes(DCM_CLASS_SC_IMAGE);
  dataSet.AddNativeFrame(addImage(dataSet, 1, 2), bytesOf("ab"));
  EXPECT_TRUE(dataSet.ValidateDS(nullptr, 0));

  // From here each line plants a problem in a data set that has just passed. The patient ID gets
  // two: VR SH where the dictionary has LO, and two values, split by the backslash, where one is
  // allowed.
  put(dataSet, TAG_MEDIA_STORAGE_SOP_CLASS_UID, VR_UI, "1.23");
  put(dataSet, TAG_IMAGE_TYPE, VR_CS, "ONE");
  put(dataSet, TAG_PATIENT_ID, VR_SH, "A\\B");
  put(dataSet, 0x00181620, VR_IS, "1\\2\\3");
  put(dataSet, 0x00331001, vrCode("ZZ"), "");
  // Two pixels in two bytes make 8 bits each, so the highest valid bit is 7. The problem is
  // reported on the pixel data, not on this element.
  setWord(dataSet, TAG_HIGH_BIT, 8);
  // Taken after the problems are planted, to prove that the callback's delete and clear had no
  // effect.
  const auto before = tagsOf(dataSet);
  Findings findings{dataSet};
  EXPECT_FALSE(dataSet.ValidateDS(Findings::record, reinterpret_cast<UserData>(&findings)));
  EXPECT_THAT(findings.byTag,
              ElementsAre(Pair(TAG_MEDIA_STORAGE_SOP_CLASS_UID, DCM_CHECK_UNKNOWN_CLASS),
                          Pair(TAG_IMAGE_TYPE, DCM_CHECK_TOO_FEW_VALUES),
                          Pair(TAG_PATIENT_ID, DCM_CHECK_VR_MISMATCH | DCM_CHECK_TOO_MANY_VALUES),
                          Pair(0x00181620, DCM_CHECK_VALUE_MULTIPLE),
                          Pair(0x00331001, DCM_CHECK_NOT_IN_DICTIONARY | DCM_CHECK_UNKNOWN_VR | DCM_CHECK_VR_MISMATCH),
                          Pair(TAG_PIXEL_DATA, DCM_CHECK_BAD_FRAME)));
  EXPECT_EQ(tagsOf(dataSet), before);
  // Changes are possible again once ValidateDS has returned.
  EXPECT_NE(put(dataSet, TAG_PATIENT_NAME, VR_PN, ""), nullptr);
}

// Here the user data is the number itself, not an address; it comes back as the status.
uint16_t WINAPI answerWithUserData(DicomGraphicObject*, DicomTextObject*, UserData user) {
  return static_cast<uint16_t>(user);
}

TEST(DataSet, PassesConversionEventsOn) {
  CDicomDataSet dataSet;
  EXPECT_EQ(dataSet.OnConversionEvent(nullptr, nullptr), DCM_SUCCESS);
  dataSet.SetConversionCallback(answerWithUserData, 7);
  EXPECT_EQ(dataSet.OnConversionEvent(nullptr, nullptr), 7);
}

TEST(Allocator, ModeMayChangeUnderALiveDataSet) {
  CDicomDataSet dataSet;
  constexpr uint16_t kNoSuchMode = 3;
  DicomElement* element = put(dataSet, TAG_PATIENT_NAME, VR_PN, "AB");
  // An unknown mode yields 0 and leaves the setting alone, which the next call proves by returning
  // the heap mode as the previous one.
  EXPECT_EQ(dcmSetMemoryMode(kNoSuchMode), 0);
  EXPECT_EQ(dcmSetMemoryMode(DCM_MEMORY_GLOBAL), DCM_MEMORY_HEAP);
  // The value was stored in heap mode and has to grow in global mode. Two characters go in at
  // index 1, turning "AB" into "AxyB".
  EXPECT_TRUE(dataSet.InsertValueRange(element, "xy", 1, 2));
  EXPECT_STREQ(dataSet.GetStringValue(element, 0, 1), "AxyB");
  EXPECT_EQ(dcmSetMemoryMode(DCM_MEMORY_HEAP), DCM_MEMORY_GLOBAL);
}

}  // namespace
}  // namespace vexo::test
