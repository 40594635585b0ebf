// What is left of a class's attributes before a recording fills them in.
#include <gtest/gtest.h>

#include "dicom/dataset/attribute_writer.h"
#include "dicom/tables/iod_table.h"
#include "dicom/tables/table.h"
#include "filter/recording/default_attributes.h"

namespace vexo::test {
namespace {

constexpr uint32_t kImageType = 0x00080008;                // Type 1 in an angiography
constexpr uint32_t kPatientAge = 0x00101010;               // Type 3, in a user-optional module
constexpr uint32_t kPatientBreedDescription = 0x00102292;  // Type 2C, for an animal
constexpr uint32_t kPatientWeight = 0x00101030;            // Type 3, in the same module as the age

TEST(ClassCleaning, EmptyType3ElementsGoAndConditionalOnesStay) {
  dcmLoadTables();
  for (const uint32_t code : {DCM_CLASS_NM_IMAGE, DCM_CLASS_US_MULTI_FRAME_IMAGE, DCM_CLASS_SC_IMAGE,
                              DCM_CLASS_XA_IMAGE, DCM_CLASS_VL_ENDOSCOPIC_IMAGE, DCM_CLASS_VL_PHOTOGRAPHIC_IMAGE}) {
    SCOPED_TRACE(code);
    CDicomDataSet dataSet;
    ASSERT_TRUE(dataSet.InitDS(code, DCM_DS_DEFAULT));
    AttributeWriter attributes(dataSet);
    ASSERT_TRUE(attributes.find(kPatientAge) && attributes.find(kPatientBreedDescription));
    CleanDSAndSetDefaultValues(attributes, code, 1);
    EXPECT_EQ(attributes.textOf(TAG_SPECIFIC_CHARACTER_SET), "ISO_IR 100") << "a Type 1C element that gets a value";
    EXPECT_TRUE(attributes.find(TAG_LATERALITY)) << "an empty Type 2C element";
    EXPECT_FALSE(attributes.find(kPatientAge));
    EXPECT_FALSE(attributes.find(kPatientBreedDescription)) << "the patient is a person";
  }
}

// The conditions of the exposure's elements hold for a recording, which does not know it.
TEST(ClassCleaning, AnAngiographyKeepsItsEmptyRequiredAndExposureElements) {
  dcmLoadTables();
  CDicomDataSet dataSet;
  ASSERT_TRUE(dataSet.InitDS(DCM_CLASS_XA_IMAGE, DCM_DS_DEFAULT));
  AttributeWriter attributes(dataSet);
  CleanDSAndSetDefaultValues(attributes, DCM_CLASS_XA_IMAGE, 1);
  for (const uint32_t tag : {kImageType, 0x00181150u, 0x00181151u, 0x00181152u, 0x00181500u}) {
    EXPECT_TRUE(attributes.find(tag)) << std::hex << tag;
  }
}

// A conditional module waits for whoever knows that its condition holds, as a source with a clock does.
TEST(ClassCleaning, AnEmptyConditionalModuleStays) {
  constexpr uint32_t kSynchronization = 25;
  constexpr uint32_t kSynchronizationTrigger = 0x0018106A;  // Type 1 in it
  dcmLoadTables();
  const CDicomIodTable& table = dicomIodTable();
  int conditional = 0;
  for (const uint32_t code : {DCM_CLASS_NM_IMAGE, DCM_CLASS_US_MULTI_FRAME_IMAGE, DCM_CLASS_SC_IMAGE,
                              DCM_CLASS_XA_IMAGE, DCM_CLASS_VL_ENDOSCOPIC_IMAGE, DCM_CLASS_VL_PHOTOGRAPHIC_IMAGE}) {
    for (uint32_t index = 0; index < table.GetModuleCount(code); ++index) {
      const DicomIodItem* module = table.GetModuleByIndex(code, index);
      if (module->code != kSynchronization || module->usage != DCM_USAGE_C) continue;
      SCOPED_TRACE(code);
      ++conditional;
      CDicomDataSet dataSet;
      ASSERT_TRUE(dataSet.InitDS(code, DCM_DS_DEFAULT));
      AttributeWriter attributes(dataSet);
      CleanDSAndSetDefaultValues(attributes, code, 1);
      EXPECT_TRUE(attributes.find(kSynchronizationTrigger));
    }
  }
  EXPECT_GT(conditional, 0);
}

TEST(ClassCleaning, AUserOptionalModuleStaysWhenItHoldsAValue) {
  dcmLoadTables();
  for (const bool weighed : {false, true}) {
    CDicomDataSet dataSet;
    ASSERT_TRUE(dataSet.InitDS(DCM_CLASS_SC_IMAGE, DCM_DS_DEFAULT));
    AttributeWriter attributes(dataSet);
    if (weighed) attributes.setText(kPatientWeight, "70");
    CleanDSAndSetDefaultValues(attributes, DCM_CLASS_SC_IMAGE, 1);
    EXPECT_EQ(attributes.hasValue(kPatientWeight), weighed);
    EXPECT_FALSE(attributes.find(kPatientAge));
  }
}

}  // namespace
}  // namespace vexo::test
