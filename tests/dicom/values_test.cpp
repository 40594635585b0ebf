/*
 * Tests how element values are stored, converted and read back in a data set. The tests put an
 * element with a chosen VR, change it through raw bytes, text, typed values or ranges, and compare
 * both the stored bytes and what the getters return. Decoded values are cached for an element
 * until FreeValue is called, so some tests free them to force a fresh decoding. Padding to an even
 * length runs through all of it, because the pad is stored but must not be taken for part of the
 * value.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "dicom/tables/iod_table.h"
#include "fixtures.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using namespace testing;
using namespace std::string_literals;

// The group number is odd, which DICOM sets aside for private elements, so the tests can give this
// tag one VR after another.
constexpr uint32_t kAnyTag = 0x00331001;

// The model holds the bytes without their pad.
void editAtRandom(CDicomDataSet& dataSet, DicomElement* element, std::string model, std::mt19937& random) {
  for (int step = 0; step < 150; ++step) {
    // The offset may lie up to two bytes behind the end, to cover edits that start outside the
    // value.
    const auto offset = static_cast<uint32_t>(random() % (model.size() + 3));
    // Edits behind the end take effect at the end: with 5 bytes in the model and an offset of 7,
    // the data goes to position 5, over the pad and without a gap.
    const size_t at = std::min<size_t>(offset, model.size());
    std::string data(1 + random() % 20, 0);
    for (char& byte : data) byte = static_cast<char>(random());
    const auto length = static_cast<uint32_t>(data.size());
    // Step 0 has no edit, so the starting value is verified first. Later draws of 3 also just
    // read.
    switch (step == 0 ? 3 : random() % 4) {
      case 0:
        ASSERT_TRUE(dataSet.InsertValueRange(element, data.data(), offset, length));
        model.insert(at, data);
        break;
      case 1:
        ASSERT_TRUE(dataSet.DeleteValueRange(element, offset, length));
        // A deletion that reaches past the end removes what is there, and one that starts behind
        // it changes nothing but still succeeds.
        model.erase(at, length);
        break;
      case 2:
        ASSERT_TRUE(dataSet.WriteValue(element, data.data(), offset, length));
        // An overwrite that runs past the end makes the value longer.
        model.replace(at, length, data);
        break;
    }
    const std::string padded = model + std::string(model.size() % 2, '\0');
    ASSERT_EQ(storedText(dataSet, element), padded) << "step " << step;
    // A read succeeds as soon as it starts inside the padded value, even if fewer bytes are left
    // than were asked for.
    ASSERT_EQ(dataSet.ReadValue(element, data.data(), offset, length), offset < padded.size());
    if (offset < padded.size()) {
      // Compares just the bytes that exist; what the rest of the buffer holds is left open.
      ASSERT_TRUE(data.starts_with(padded.substr(offset, length)));
    }
  }
}

TEST(RawValues, RandomEditsMatchAModelAndLeaveTheFileAlone) {
  const ScratchDir dir;
  std::mt19937 random(1);
  for (const uint16_t encoding : {DCM_DS_EXPLICIT_LITTLE, DCM_DS_EXPLICIT_BIG}) {
    // The three VRs have units of one, two and eight bytes, so any byte swapping would have to fit
    // edits at odd offsets.
    for (const uint16_t vr : {VR_OB, VR_OW, VR_FD}) {
      const std::string start = "Sixty-four bytes of a value that is edited in very many places..";
      CDicomDataSet dataSet;
      dataSet.InitDS(DCM_CLASS_UNKNOWN, encoding);
      DicomElement* element = put(dataSet, kAnyTag, vr, start);
      ASSERT_EQ(dataSet.SaveDS(dir.path("a").c_str(), 0), DCM_SUCCESS);
      editAtRandom(dataSet, element, start, random);

      // Taken before the loaded value is edited. Those edits must stay in the data set and not
      // reach the file that it was loaded from.
      const Bytes file = dir.read("a");
      ASSERT_EQ(dataSet.LoadDS(dir.path("a").c_str(), 0), DCM_SUCCESS);
      // The element is looked up again, because the pointer from before the load belongs to the
      // old contents.
      editAtRandom(dataSet, dataSet.FindChildElement(nullptr, kAnyTag), start, random);
      EXPECT_EQ(dir.read("a"), file);
    }
  }
}

TEST(RawValues, PadByTheirVrAndSurviveAFailedWrite) {
  CDicomDataSet dataSet;
  // Text is padded with a space, but UIDs and binary values with a zero byte.
  for (const auto& [vr, pad] : {std::pair{VR_LO, ' '}, {VR_UR, ' '}, {VR_UI, 0}, {VR_OW, 0}, {VR_UN, 0}}) {
    EXPECT_EQ(storedText(dataSet, put(dataSet, kAnyTag, vr, "123")), "123"s + pad);
  }
  DicomElement* element = put(dataSet, kAnyTag, VR_LO, "The old value");
  {
    // The disk counts as full from the first write until this scope ends. Each setter must report
    // the failure, and the old value must still be whole afterwards.
    const InjectedFault full(Fault::fullDisk, 0);
    EXPECT_FALSE(dataSet.SetStringValue(element, "The new value", 1));
    EXPECT_FALSE(dataSet.InsertValueRange(element, nullptr, 3, 100));
    EXPECT_EQ(dataSet.SetAttributeValues(nullptr, TAG_PATIENT_ID, "Ten bytes.", 10, DCM_VALUE_BYTE), nullptr);
  }
  // Together with the bytes already present, this would exceed the longest value allowed, so it is
  // refused before anything changes.
  EXPECT_FALSE(dataSet.InsertValueRange(element, nullptr, 0, DCM_MAX_VALUE_LENGTH));
  EXPECT_EQ(storedText(dataSet, element), "The old value ");
  // As in a stream, writing zero bytes cuts the value at the offset: "The" remains and gets a pad.
  EXPECT_TRUE(dataSet.WriteValue(element, "", 3, 0));
  EXPECT_EQ(storedText(dataSet, element), "The ");

  // The missing directory is no obstacle to creating the data set or an empty element; the first
  // real value is what fails.
  CDicomDataSet homeless("/no/such/directory");
  EXPECT_FALSE(homeless.SetStringValue(put(homeless, kAnyTag, VR_LO, ""), "A", 1));
}

TEST(TextConversion, GoesThroughTheEncodedFormOfEachVr) {
  // Each row gives a text, the number of values to take from it, the bytes expected in the element
  // and the text shown afterwards. Numbers out of range stop at the limit: 99999999999 becomes
  // 4294967295 as UL. In IS, reading ends at the first character that does not fit, so "+12x"
  // gives 12, and "none" gives 0. The count also limits the result, so the third name of the LO
  // row is dropped, while in LT the backslash is ordinary text.
  const struct {
    uint16_t vr;
    const char* text;
    uint32_t count;
    std::string stored;
    // Rows that leave this out expect their own text back unchanged.
    const char* shown = text;
  } cases[] = {
      {VR_US, "1\\512", 2, word(1) + word(512)},
      {VR_SS, "-2", 1, word(0xFFFE)},
      {VR_UL, "99999999999", 1, longWord(0xFFFFFFFF), "4294967295"},
      {VR_SL, " -99999999999", 1, longWord(0x80000000), "-2147483648"},
      {VR_IS, "+12x\\-7\\none", 3, "12\\-7\\0 ", "12\\-7\\0"},
      {VR_OB, "01\\AB", 2, "\x01\xAB"},
      {VR_AT, "0x18 0x1063", 1, word(0x18) + word(0x1063), "0018:1063"},
      {VR_FL, "1.5", 1, longWord(0x3FC00000), "1.500000"},
      {VR_FD, "-2e0", 1, longWord(0) + longWord(0xC0000000), "-2.000000"},
      {VR_DS, "128\\.05", 2, "128.\\5.e-002", "128.000000\\0.050000"},
      {VR_AS, "6 months\\45 DAYS", 2, "006M\\045Y ", "6 months\\45 years"},
      {VR_DA, "12/19/2026", 1, "20261219"},
      {VR_TM, "10:30:0015.0", 1, "103015.0", "10:30:15.0"},
      {VR_TM, "10:30:15.050", 1, "103015.050"},
      {VR_DT, "01/02/2003  04:05:06.7-500", 1, "20030102040506.7-0500 "},
      {VR_DT, "01/02/2003  04:05:06.0+0", 1, "20030102040506.0+0000 "},
      {VR_LO, " A \\ B \\C", 2, "A\\ B", "A\\B"},
      {VR_LT, " A\\B", 1, " A\\B"},
      {VR_UI, "1.2", 1, "1.2\0"s},
      {VR_LO, "unread", 0, "", "(no text)"},
  };
  CDicomDataSet dataSet;
  for (const auto& row : cases) {
    // Starting from other contents shows that the conversion really replaced them, above all in
    // the row that takes no values.
    DicomElement* element = put(dataSet, kAnyTag, row.vr, "previous");
    EXPECT_TRUE(dataSet.ConvertTextToValue(element, row.text, row.count)) << row.text;
    EXPECT_EQ(storedText(dataSet, element), row.stored);
    EXPECT_EQ(shownText(dataSet, element), row.shown);
  }
  // Two values are asked for, but the text has one.
  EXPECT_FALSE(dataSet.ConvertTextToValue(put(dataSet, kAnyTag, VR_US, ""), "1", 2));
  EXPECT_FALSE(dataSet.ConvertTextToValue(put(dataSet, kAnyTag, VR_NONE, ""), "1", 1));
  // One date with a range sign spoils the whole list; no partial text is shown.
  EXPECT_EQ(shownText(dataSet, put(dataSet, kAnyTag, VR_DA, "20200101\\20200101-")), "(no text)");
  EXPECT_EQ(shownText(dataSet, put(dataSet, kAnyTag, VR_DA, "2020.01.02")), "01/02/2020");
  // Parts missing from a time are shown as zero, so "1230" becomes 12:30:00.0.
  EXPECT_EQ(shownText(dataSet, put(dataSet, kAnyTag, VR_TM, "12:30:15.5\\1230")), "12:30:15.5\\12:30:00.0");
  EXPECT_EQ(shownText(dataSet, put(dataSet, kAnyTag, VR_DT, "20200102-0500")), "01/02/2020  00:00:00.0-500");
}

TEST(TypedValues, DecimalStringsFitSixteenCharacters) {
  // A DS value may have at most 16 characters, so precision gives way to length: 1/3 gets 14
  // decimals, and -2/300000 keeps 8 because the sign and the exponent need room. The last case
  // rounds up to a whole 1. Exponents have three digits.
  const std::pair<double, const char*> cases[] = {{0, "0."},
                                                  {0.5, "0.5 "},
                                                  {-1.25, "-1.25 "},
                                                  {2.5e20, "2.5e+020"},
                                                  {1.0 / 3, "0.33333333333333"},
                                                  {-2.0 / 3e5, "-6.66666667e-006"},
                                                  {-123456789012345, "-123456789012345"},
                                                  {0.9999999999999999, "1."}};
  CDicomDataSet dataSet;
  DicomElement* element = put(dataSet, kAnyTag, VR_DS, "");
  for (const auto& [number, text] : cases) {
    EXPECT_TRUE(dataSet.SetDoubleValue(element, &number, 1));
    EXPECT_EQ(storedText(dataSet, element), text);
  }
  // A decimal string has no form for this, so the setter refuses it.
  const double notANumber = std::nan("");
  EXPECT_FALSE(dataSet.SetDoubleValue(element, &notANumber, 1));
}

TEST(TypedValues, TheCacheOutlivesASetterUntilItIsFreed) {
  CDicomDataSet dataSet;
  DicomElement* element = put(dataSet, kAnyTag, VR_IS, "1\\2\\3");
  // DCM_ALL means everything from the index on. Any other count must be fully available: from
  // index 2 one value is left, so 2 is refused, and so is DCM_ALL - 1.
  EXPECT_EQ(*dataSet.GetLongValue(element, 2, DCM_ALL), 3u);
  EXPECT_EQ(dataSet.GetLongValue(element, 2, 2), nullptr);
  EXPECT_EQ(dataSet.GetLongValue(element, 2, DCM_ALL - 1), nullptr);
  // The getter must fit the VR; an integer string is read as long values.
  EXPECT_EQ(dataSet.GetShortValue(element, 0, 1), nullptr);
  uint32_t* cached = dataSet.GetLongValue(element, 0, 1);
  *cached = 12;
  // The source here is the element's own cache, so the setter may not free it before or while it
  // reads. The old count of 3 stays until FreeValue, after which the single stored value is
  // decoded.
  EXPECT_TRUE(dataSet.SetLongValue(element, cached, 1));
  EXPECT_EQ(dataSet.GetValueCount(element), 3u);
  dataSet.FreeValue(element);
  EXPECT_EQ(dataSet.GetValueCount(element), 1u);
  EXPECT_EQ(storedText(dataSet, element), "12");
  // A trailing backslash opens one more, empty value.
  EXPECT_EQ(dataSet.GetValueCount(put(dataSet, kAnyTag, VR_CS, "A\\B\\")), 3u);
}

TEST(TypedValues, EachSetterFeedsItsGetter) {
  CDicomDataSet dataSet;
  const auto check = [&](uint16_t vr, auto value, auto set, auto get) {
    DicomElement* element = put(dataSet, kAnyTag, vr, "");
    // An empty value goes in front, so the one of interest is read at index 1 and a wrong step
    // between values would show.
    const decltype(value) values[] = {{}, value};
    ASSERT_TRUE((dataSet.*set)(element, values, 2));
    EXPECT_TRUE(*(dataSet.*get)(element, 1, 1) == value) << std::hex << vr;
    // The same setter must refuse an element whose VR does not suit its type.
    EXPECT_FALSE((dataSet.*set)(put(dataSet, kAnyTag, VR_LO, ""), values, 2));
  };
  using Set = CDicomDataSet;
  check(VR_UN, uint8_t{9}, &Set::SetByteValue, &Set::GetByteValue);
  check(VR_OW, uint16_t{999}, &Set::SetShortValue, &Set::GetShortValue);
  check(VR_AT, TAG_FRAME_TIME, &Set::SetLongValue, &Set::GetLongValue);
  check(VR_OF, 0.1f, &Set::SetFloatValue, &Set::GetFloatValue);
  // The exact comparison holds because 0.1 is written as a short decimal text that parses back to
  // the same double.
  check(VR_DS, 0.1, &Set::SetDoubleValue, &Set::GetDoubleValue);
  check(VR_AS, DicomAgeValue{3, 'W'}, &Set::SetAgeValue, &Set::GetAgeValue);
  check(VR_DA, DicomDateValue{2026, 1, 2}, &Set::SetDateValue, &Set::GetDateValue);
  check(VR_TM, DicomTimeValue{1, 2, 3, 5, 1}, &Set::SetTimeValue, &Set::GetTimeValue);
  check(VR_DT, DicomDateTimeValue{2026, 1, 2, 3, 4, 5, 6, 100}, &Set::SetDateTimeValue, &Set::GetDateTimeValue);
}

// A text of one value comes back as it was stored: the pad byte that the library added is not part of it, and spaces
// that the text itself had are.
TEST(TypedValues, ATextOfOneValueComesBackWithoutItsPad) {
  CDicomDataSet dataSet;
  for (const uint16_t vr : {VR_LT, VR_ST, VR_UT}) {
    // The first two texts end up as the same stored bytes, since the first gets a space as its
    // pad. They must still come back different, so the bytes alone cannot tell whether the last
    // space belongs to the text.
    for (const std::string text : {"Hello\\World", "Hello\\World ", " odd  ", ""}) {
      DicomElement* element = put(dataSet, kAnyTag, vr, "previous");
      ASSERT_TRUE(dataSet.SetStringValue(element, text.c_str(), 1));
      // Drops the cached value, so that the getter works from the stored bytes.
      dataSet.FreeValue(element);
      EXPECT_EQ(storedText(dataSet, element), text + std::string(text.size() % 2, ' '));
      const char* got = dataSet.GetStringValue(element, 0, 1);
      EXPECT_EQ(got ? got : "(none)", text.empty() ? "(none)" : text) << vr;
      EXPECT_EQ(shownText(dataSet, element), text.empty() ? "(no text)" : text);
    }
  }
  // An odd length in a file is made even when it is loaded, and that pad is the library's too.
  constexpr uint32_t kImageComments = 0x00204000;
  DicomStream file;
  file.Open(nullptr, DCM_STREAM_MEMORY | DCM_STREAM_AUTO_CLOSE);
  // The element is built with a length of 3, which the library itself would not write.
  const std::string bytes = fileStart(UID_EXPLICIT_LITTLE_ENDIAN) + shortElement(kImageComments, "LT", "abc");
  file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CDicomDataSet loaded;
  ASSERT_EQ(loaded.LoadStream(&file, 0, FALSE), DCM_SUCCESS);
  ASSERT_EQ(loaded.FixOddLengthValues(), DCM_SUCCESS);
  EXPECT_EQ(storedText(loaded, kImageComments), "abc ");
  EXPECT_STREQ(loaded.GetStringValue(loaded.FindChildElement(nullptr, kImageComments), 0, 1), "abc");
}

TEST(Attributes, AreFoundUpwardAndConverted) {
  CDicomDataSet dataSet;
  DicomElement* item = addItem(dataSet, put(dataSet, TAG_ICON_IMAGE_SEQUENCE, VR_SQ, ""));
  // 0xFC18 is -1000 when read as a signed word.
  DicomElement* inside = put(dataSet, TAG_SMALLEST_IMAGE_PIXEL_VALUE, VR_SS, word(0xFC18), item);
  const double spacing[] = {0.5, -2.75};
  dataSet.SetAttributeValues(nullptr, TAG_PIXEL_SPACING, spacing, 2, DCM_VALUE_DOUBLE);
  EXPECT_EQ(storedText(dataSet, TAG_PIXEL_SPACING), "0.5\\-2.75 ");
  int32_t numbers[2] = {};
  // The search starts in the item and goes up to the root, where the spacing is. From index 1 one
  // value is left, so 1 is returned although 2 were asked for, and -2.75 loses its fraction.
  EXPECT_EQ(dataSet.GetAttributeValues(inside, TAG_PIXEL_SPACING, numbers, 1, 2, DCM_VALUE_LONG), 1u);
  EXPECT_EQ(dataSet.GetAttributeValues(inside, inside->tag, numbers + 1, 0, 9, DCM_VALUE_LONG), 1u);
  EXPECT_THAT(numbers, ElementsAre(-2, -1000));
  // From the root the search does not go down into items, so the element inside the sequence is
  // not found.
  EXPECT_EQ(dataSet.GetAttributeValues(nullptr, inside->tag, numbers, 0, 1, DCM_VALUE_LONG), 0u);

  // Setting does not go upward: the new element lands in the item of the given element, ahead of
  // it by tag order. A tag is stored as two words, group first.
  dataSet.SetAttributeValues(inside, TAG_FRAME_INCREMENT_POINTER, &TAG_FRAME_TIME, 1, DCM_VALUE_LONG);
  EXPECT_EQ(storedText(dataSet, item->firstChild), word(0x0018) + word(0x1063));
  uint32_t tag = 0;
  dataSet.GetAttributeValues(inside, TAG_FRAME_INCREMENT_POINTER, &tag, 0, 1, DCM_VALUE_LONG);
  EXPECT_EQ(tag, TAG_FRAME_TIME);

  // The question marks show which bytes a read leaves untouched.
  char text[8] = "???????";
  put(dataSet, TAG_IMAGE_TYPE, VR_CS, "AB \\CD");
  // Reads the second value alone, and writes two characters without a terminating zero.
  EXPECT_EQ(dcmReadAttributeValue(&dataSet, inside, TAG_IMAGE_TYPE, text, 1, 1, DCM_READ_STRING), 2u);
  EXPECT_STREQ(text, "CD?????");
  // Read as bytes, the values come joined and without their padding spaces, and the count includes
  // the terminating zero: five characters and one. With room for two, one character and the zero
  // fit.
  EXPECT_EQ(dataSet.GetAttributeValues(nullptr, TAG_IMAGE_TYPE, text, 0, 8, DCM_VALUE_BYTE), 6u);
  EXPECT_STREQ(text, "AB\\CD");
  EXPECT_EQ(dataSet.GetAttributeValues(nullptr, TAG_IMAGE_TYPE, text, 0, 2, DCM_VALUE_BYTE), 2u);
  EXPECT_STREQ(text, "A");
}

TEST(Ranges, KeepTheirValueBothWays) {
  CDicomDataSet dataSet;
  // An end that a range does not have is filled with 0xFFFF, and the getter must return it in the
  // same way.
  const DicomDateValue date{2020, 1, 2}, none{0xFFFF, 0xFFFF, 0xFFFF};
  const DicomDateRange dates[] = {{DCM_RANGE_NONE, date, none},
                                  {DCM_RANGE_FROM, date, none},
                                  {DCM_RANGE_TO, date, none},
                                  {DCM_RANGE_BETWEEN, date, {2021, 3, 4}}};
  DicomElement* element = put(dataSet, kAnyTag, VR_DA, "");
  ASSERT_TRUE(dataSet.SetDateRange(element, dates, 4));
  // The four kinds in order: a single date, open to the right, open to the left, and closed. For
  // the kind open to the left the date still sits in the first field.
  EXPECT_EQ(storedText(dataSet, element), "20200102\\20200102-\\-20200102\\20200102-20210304");
  DicomDateRange readDates{};
  for (uint32_t index = 0; index < 4; ++index) {
    EXPECT_EQ(dataSet.GetDateRange(element, index, &readDates), DCM_SUCCESS);
    EXPECT_EQ(readDates, dates[index]);
  }
  EXPECT_EQ(dataSet.GetDateRange(element, 4, &readDates), DCM_BAD_PARAMETER);

  DicomTimeRange times{};
  // The missing seconds read as 0, and the fraction .00012 is 120 microseconds. Written back, both
  // ends come out in full, with a zero fraction as ".0".
  element = put(dataSet, kAnyTag, VR_TM, "1030-120000.00012");
  dataSet.GetTimeRange(element, 0, &times);
  EXPECT_EQ(times, (DicomTimeRange{DCM_RANGE_BETWEEN, {10, 30, 0, 0}, {12, 0, 0, 120}}));
  dataSet.SetTimeRange(element, &times, 1);
  EXPECT_EQ(storedText(dataSet, element), "103000.0-120000.000120");
  // The element is a time, so a date range is refused.
  EXPECT_FALSE(dataSet.SetDateRange(element, dates, 1));

  DicomDateTimeRange moments{};
  // The hyphen has two meanings here. In the first value the one before 0500 starts the offset
  // from UTC and the next one separates the ends; in "2019-2020" it separates two years.
  element = put(dataSet, kAnyTag, VR_DT, "20200102030405.5-0500-2021\\2019-2020");
  dataSet.GetDateTimeRange(element, 1, &moments);
  EXPECT_EQ(moments, (DicomDateTimeRange{DCM_RANGE_BETWEEN, {2019}, {2020}}));
  dataSet.GetDateTimeRange(element, 0, &moments);
  EXPECT_EQ(moments, (DicomDateTimeRange{DCM_RANGE_BETWEEN, {2020, 1, 2, 3, 4, 5, 500000, -500}, {2021}}));
  // With this kind the first moment is the one written, behind a hyphen, and the second, 2021, is
  // ignored.
  moments.kind = DCM_RANGE_TO;
  dataSet.SetDateTimeRange(element, &moments, 1);
  EXPECT_EQ(storedText(dataSet, element), "-20200102030405.500000-0500 ");
}

}  // namespace
}  // namespace vexo::test
