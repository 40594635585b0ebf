// The dispatch interfaces, and the settings in the registry, an INI file and a saved graph.
#include "end_to_end/writer_test.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

// Drives one writer filter through its dispatch interfaces. The graph must be declared before
// info, which is queried from it when the fixture is built.
class Automation : public WriterTest {
 protected:
  static CompressionRecord compressionOf(const ComPtr<IBaseFilter>& filter) {
    CompressionRecord record{};
    require(queryInterface<IFilterInfoDisp>(filter.get())->GetCompression(&record, nullptr));
    return record;
  }

  void set(CompressionRecord record) { require(info->SetCompression(&record)); }

  // As a script does it: by name, with every argument and the result as text.
  std::string invoke(const char* name, WORD kind, std::vector<std::string> texts = {}) {
    // COM requires the value of a property put to be a named argument with this ID; for other
    // kinds the count of named arguments below is 0.
    DISPID member = 0, putArgument = DISPID_PROPERTYPUT;
    std::wstring wideName = widen(name);
    wchar_t* names[] = {wideName.data()};
    require(graph.writer->GetIDsOfNames(IID_NULL, names, 1, 0, &member));
    // The variants merely borrow their strings, so these owners must live until Invoke returns.
    std::vector<Bstr> owners;
    std::vector<VARIANT> arguments(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      V_VT(&arguments[i]) = VT_BSTR;
      // DISPPARAMS holds arguments last to first, hence the reversed index: of four texts, the
      // first goes to slot 3.
      V_BSTR(&arguments[i]) = owners.emplace_back(bstr(texts[texts.size() - 1 - i])).get();
    }
    DISPPARAMS parameters{arguments.data(), &putArgument, static_cast<UINT>(texts.size()),
                          kind == DISPATCH_PROPERTYPUT};
    VARIANT result{};
    require(graph.as<IDispatch>()->Invoke(member, IID_NULL, 0, kind, &parameters, &result, nullptr, nullptr));
    // Turns a number, or the empty result of a method, into text, so that callers can compare
    // strings.
    require(VariantChangeType(&result, &result, 0, VT_BSTR));
    return narrow(Bstr(V_BSTR(&result)).get());
  }

  WriterGraph graph{output};
  const ComPtr<IFilterInfoDisp> info = graph.as<IFilterInfoDisp>();
};

TEST_F(Automation, EveryMemberWorksByName) {
  // The smallest file that passes as a template here: a 128-byte preamble and the DICM mark.
  dir.writeText("template.dcm", std::string(128, '\0') + "DICM");
  const std::pair<const char*, std::string> properties[] = {{"DICOMTemplateFile", dir.path("template.dcm")},
                                                            {"OutputFileName", "other.dcm"},
                                                            {"DefaultDICOMClass", "15"},
                                                            {"CompressionFormat", "3"},
                                                            {"CompressionQuality", "40"}};
  for (const auto& [name, value] : properties) {
    invoke(name, DISPATCH_PROPERTYPUT, {value});
    EXPECT_EQ(invoke(name, DISPATCH_PROPERTYGET), value);
  }
  // No data set, with automatic saving left on by the third argument.
  invoke("SetDicomDS", DISPATCH_METHOD, {"0", "0", "1", "0"});
  invoke("LockDicomDS", DISPATCH_METHOD, {"0"});
  EXPECT_EQ(invoke("InputPinStreamingState", DISPATCH_PROPERTYGET), "0");
  EXPECT_EQ(invoke("DicomDS", DISPATCH_PROPERTYGET), "0");
  ComPtr<ITypeInfo> type;
  EXPECT_EQ(info->GetTypeInfo(0, 0, type.put()), TYPE_E_ELEMENTNOTFOUND);
}

// Lossy and lossless JPEG share a format and differ in quality, where 0 means lossless. A lossy
// choice therefore has to replace a quality of 0, here by 25, and JPEG 2000 raises 1 to 2, while a
// usable 40 is kept.
TEST_F(Automation, CompressionChoicesMapToSettingsAndBack) {
  constexpr int kNoSuchChoice = COMP_LOSSLESSJPEG2000 + 1;
  const struct {
    int choice, qualityBefore, format, quality;
  } cases[] = {{COMP_UNCOMPRESSED, 40, FORMAT_UNCOMPRESSED, 40},
               {COMP_JPEG422, 0, FMT_JPEG_444, 25},
               {COMP_JPEG422, 40, FMT_JPEG_444, 40},
               {COMP_LOSSLESSJPEG, 40, FMT_JPEG_444, 0},
               {COMP_JPEG2000, 1, FMT_J2K, 2},
               {COMP_LOSSLESSJPEG2000, 40, FMT_J2K, 0}};
  INT choice = -1;
  for (const auto& each : cases) {
    set({FMT_CMP, each.qualityBefore, SETTING_FLIP_YUV});
    // FMT_CMP matches none of the choices, so reading the choice fails until one is put.
    EXPECT_EQ(graph.writer->get_CompressionFormat(&choice), E_FAIL);
    require(graph.writer->put_CompressionFormat(each.choice));
    // The flip flag has to survive a change of format.
    EXPECT_THAT(compressionOf(graph.filter), FieldsAre(each.format, each.quality, SETTING_FLIP_YUV));
    require(graph.writer->get_CompressionFormat(&choice));
    EXPECT_EQ(choice, each.choice);
  }
  EXPECT_THAT((std::array{graph.writer->put_CompressionFormat(kNoSuchChoice), graph.writer->put_CompressionQuality(1),
                          graph.settings->put_Format(FORMAT_LOSSLESS_J2K), graph.settings->put_QFactor(-10),
                          graph.settings->put_QFactor(256)}),
              testing::Each(E_INVALIDARG));
}

TEST_F(Automation, BadNamesAreRefusedEachInItsOwnWay) {
  dir.writeText("short", std::string(100, 'x'));
  const auto sink = graph.as<IFileSinkFilter>();
  // While the first pointer is held, a second request for the file sink gets nothing.
  EXPECT_FALSE(graph.as<IFileSinkFilter>());
  // Both codes are positive, so they count as success for FAILED() and have to be compared by
  // value.
  constexpr HRESULT kTemplateNotOpened = 3000, kTemplateNotDicom = 3001;
  EXPECT_EQ(graph.writer->put_DICOMTemplateFile(bstr(dir.path("missing")).get()), kTemplateNotOpened);
  EXPECT_EQ(graph.writer->put_DICOMTemplateFile(bstr(dir.path("short")).get()), kTemplateNotDicom);
  // MAX_PATH counts the terminating null, so 259 characters fit. One more gives S_FALSE and two
  // more an error, and neither replaces the name already set, as the check of GetCurFile below
  // shows.
  EXPECT_EQ(sink->SetFileName(std::wstring(MAX_PATH - 1, 'a').c_str(), nullptr), S_OK);
  EXPECT_EQ(sink->SetFileName(std::wstring(MAX_PATH, 'b').c_str(), nullptr), S_FALSE);
  EXPECT_EQ(sink->SetFileName(std::wstring(MAX_PATH + 1, 'c').c_str(), nullptr),
            HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  // Four names were refused but two messages appear, so a caller has to look at the results too.
  EXPECT_THAT(takeMessages(),
              ElementsAre("VEXO DICOM Writer Error: The input template file is not a DICOM file\nor can't read file",
                          "VEXO DICOM File Writer: File name exceeds 260 character"));
  LPOLESTR name = nullptr;
  require(sink->GetCurFile(&name, nullptr));
  EXPECT_EQ(name, std::wstring(MAX_PATH - 1, 'a'));
  // GetCurFile hands its string over to the caller, who frees it with the COM allocator.
  CoTaskMemFree(name);
  EXPECT_EQ(graph.writer->put_DefaultDICOMClass(4), S_FALSE);
  EXPECT_EQ(graph.writer->LockDicomDS(TRUE), S_FALSE);
}

TEST_F(Automation, TheFilterDescribesItsConnection) {
  const auto described = [&] {
    std::array<LONG, 3> values{};
    VARIANT_BOOL connected = VARIANT_FALSE;
    require(info->GetConnectedWidth(0, &values[0]));
    require(info->GetConnectedHeight(0, &values[1]));
    require(info->GetConnectedBitCount(0, &values[2]));
    require(info->IsInputPinConnected(0, &connected));
    // A width above 0 must go with a connected pin, and -1 with an unconnected one.
    EXPECT_EQ(connected == VARIANT_TRUE, values[0] > 0);
    return values;
  };
  EXPECT_THAT(described(), ElementsAre(-1, -1, -1));
  require(graph.connect(makeClip(Input::rgbTopDown, 5, 3).type));
  // The height is negative because the rows run top down, as in a bitmap header.
  EXPECT_THAT(described(), ElementsAre(5, -3, 24));
  BSTR name = nullptr;
  EXPECT_EQ(info->GetInputPinName(1, &name), E_INVALIDARG);
  require(info->GetInputPinName(0, &name));
  EXPECT_STREQ(Bstr(name).get(), L"Input");
}

TEST_F(Automation, AnIniFileGivesBackWhatWasSaved) {
  const Bstr file = bstr(dir.path("settings.ini"));
  set({FORMAT_LOSSLESS_JPEG, 40, SETTING_FLIP_YUV});
  // Nothing has been saved yet, so the load has no file to read and must fail.
  EXPECT_EQ(info->LoadSettingsFromIni(file.get()), E_FAIL);
  require(info->SaveSettingsToIni(file.get()));
  set({});
  require(info->LoadSettingsFromIni(file.get()));
  EXPECT_THAT(compressionOf(graph.filter), FieldsAre(FORMAT_LOSSLESS_JPEG, 40, SETTING_FLIP_YUV));
  // Rewrites a single key, so the quality and the flag still have to come from the earlier save.
  WritePrivateProfileStringW(L"VEXO DICOM Writer Filter", L"nFormat", L"23", file.get());
  require(info->LoadSettingsFromIni(file.get()));
  EXPECT_THAT(compressionOf(graph.filter), FieldsAre(FMT_JPEG_422, 40, SETTING_FLIP_YUV));
}

// The order of the cases matters, because each new filter reads what the latest successful save
// left in the registry.
TEST_F(Automation, ANewFilterTakesOnlyValidJpegSettingsFromTheRegistry) {
  const auto startsWith = [&](CompressionRecord saved) {
    set(saved);
    require(info->SaveSettingsToRegistry());
    // Moves the default away from the saved format, so the result shows whether the registry or
    // the default was used.
    require(graph.settings->put_Format(FMT_JPEG_411));  // the process's default too
    return compressionOf(createInstance<IBaseFilter>(__uuidof(DICOMWrt)));
  };
  EXPECT_THAT(startsWith({FMT_JPEG_444, 0, SETTING_FLIP_YUV}), FieldsAre(FMT_JPEG_444, 0, SETTING_FLIP_YUV));
  // SETTING_NOT_SAVED keeps this record out of the registry, so the one from the case before comes
  // back.
  EXPECT_THAT(startsWith({FMT_JPEG_422, 50, SETTING_NOT_SAVED}), FieldsAre(FMT_JPEG_444, 0, SETTING_FLIP_YUV));
  EXPECT_THAT(startsWith({FMT_CMP, -3, 0}), FieldsAre(FMT_CMP, -3, 0));
  // JPEG 2000 is not taken from the registry, nor is a JPEG quality of 1 below; both fall back to
  // the default format, and the saved quality is dropped with the saved format.
  EXPECT_THAT(startsWith({FMT_J2K, 10, 0}), FieldsAre(FMT_JPEG_411, -3, 0));
  EXPECT_THAT(startsWith({FMT_JPEG_444, 1, 0}), FieldsAre(FMT_JPEG_411, -3, 0));
}

TEST_F(Automation, ASavedGraphRestoresALosslessChoiceAndRefusesAShortRecord) {
  constexpr ULONGLONG kSavedBytes = 564, kMostBytes = 568;
  set({FMT_J2K, 0, SETTING_FLIP_YUV});
  require(graph.writer->put_DefaultDICOMClass(SC_IMAGE_STORAGE));
  ComPtr<IStream> stream;
  require(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()));
  const auto saved = graph.as<IPersistStream>();
  EXPECT_EQ(saved->IsDirty(), S_OK);
  require(saved->Save(stream.get(), TRUE));
  EXPECT_EQ(saved->IsDirty(), S_FALSE);
  ULARGE_INTEGER size{}, most{};
  // Moving by zero from the current position reports how many bytes Save wrote.
  require(stream->Seek({}, STREAM_SEEK_CUR, &size));
  require(saved->GetSizeMax(&most));
  EXPECT_THAT(std::pair(size.QuadPart, most.QuadPart), FieldsAre(kSavedBytes, kMostBytes));

  WriterGraph other("other.dcm");
  const auto load = [&] {
    // Save and Load both leave the position behind what they handled, so each load rewinds first.
    require(stream->Seek({}, STREAM_SEEK_SET, nullptr));
    return other.as<IPersistStream>()->Load(stream.get());
  };
  require(load());
  INT dicomClass = 0;
  BSTR name = nullptr;
  require(other.writer->get_DefaultDICOMClass(&dicomClass));
  require(other.writer->get_OutputFileName(&name));
  EXPECT_EQ(dicomClass, SC_IMAGE_STORAGE);
  // The loaded name replaces the "other.dcm" that this graph was made with.
  EXPECT_EQ(narrow(Bstr(name).get()), output);
  EXPECT_THAT(compressionOf(other.filter), FieldsAre(FMT_J2K, 0, SETTING_FLIP_YUV));

  // One byte less than was saved must make the load fail instead of giving a partly filled record.
  require(stream->SetSize({.QuadPart = kSavedBytes - 1}));
  EXPECT_TRUE(FAILED(load()));
}

}  // namespace
}  // namespace vexo::test
