#include <map>
#include <thread>

#include "fileformat/detection/signatures.h"
#include "fileformat/documents/documents.h"
#include "fileformat/format_table.h"
#include "fileformat/lifetime/threads.h"
#include "fileformat/test_filter.h"
#include "kernel/base/memory.h"
#include "kernel/base/thread_slots.h"
#include "support/faults.h"

namespace vexo::test {
namespace {

using namespace std::string_literals;

// There are two ways in. answerFor runs the detector alone on bytes in memory, so no filter has to
// recognise them. describe runs the whole information query on the fixture's file, and clears
// trials first so that it lists just the filters asked by that call.
struct Detection : WithTestFilter {
  // A filter's code, or the name of a shared answer.
  static std::string answerFor(std::string bytes) {
    MemoryFile memory;
    // bytes is this function's own copy, so data() is writable and stays valid until the memory
    // file is closed.
    fmtOpenMemoryFile(&memory, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The context names no real file. Its handle stands for the memory file, which therefore has
    // to be open before the detector runs and until it returns.
    const InfoFilterContext context{.handle = MEMORY_FILE_HANDLE};
    const FilterChoice choice = fmtDetectFormat(&context);
    fmtCloseMemoryFile(&memory, nullptr, nullptr, SUCCESS);
    // A record means that one filter was settled on. Only without one does the special answer
    // count.
    if (choice.record) return choice.record->code;
    switch (choice.special) {
      case DETECT_NONE: return "none";
      case DETECT_EMPTY: return "empty";
      case DETECT_SHORTCUT: return "shortcut";
      case DETECT_COMPOUND_FILE: return "compound";
      case DETECT_0908: return "0908";
      case DETECT_RIFF: return "riff";
      case DETECT_POSTSCRIPT: return "postscript";
      case DETECT_TIFF_LIKE: return "tiff-like";
    }
    // A number without a name here comes out as digits, so that a failed comparison still shows
    // it.
    return std::to_string(choice.special);
  }

  int32_t describe(uint32_t flags = 0) {
    trials.clear();
    return fmtGetFileInfo(file, &info, sizeof info, flags, nullptr);
  }

  FileInfo info;
};

// Fills up with '~' to the given size, and never shortens: "BM" becomes 64 bytes, while the 2052
// bytes of the PCD case stay as they are. The default keeps short signatures clear of the minimum
// lengths that the detector asks for.
std::string padded(std::string bytes, size_t size = 64) {
  bytes.resize(std::max(size, bytes.size()), '~');
  return bytes;
}

TEST_F(Detection, KnowsEachSignatureAndNotItsNearMiss) {
  // Opens the two cases whose signature stands at offset 2048, behind 0xFF bytes and filler.
  const std::string ones(8, '\xFF');
  // Each ends with a byte that matters. The third column is the answer when that byte is changed.
  const struct {
    std::string bytes;
    const char* answer;
    // A case names another answer where the bytes before the changed one still match something
    // shorter. Without its final E, "II\x1A\0\0\0HE" is still a file that starts with II, hence
    // "tiff-like".
    const char* missed = "none";
  } kCases[] = {{"L\0\0\0"s, "shortcut"},
                {"II", "tiff-like"},
                {"MM", "tiff-like"},
                {"II\x1A\0\0\0HE"s, "CRW", "tiff-like"},
                {"BM", "BMP"},
                {padded("\0\0\1\0\1\0"s, 18) + "\x16\0\0\0\x28\0\0\0"s, "BMP"},
                {"8BPS", "PSD"},
                {"\xDC\xDC\0\0"s, "FAX"},
                {"%PDF", "PDF"},
                {"%!PS", "postscript", "PDF"},
                {"VCMW", "CMW"},
                {"\x59\xA6\x6A\x95", "RAS"},
                {"\xC5\xD0\xD3\xC6", "EPS"},
                {"GIF", "GIF"},
                {"\xB1\x68\xDE\x3A", "PCX"},
                {"\x0A\5\1\x18", "PCX"},
                {"\x89PNG\r\n\x1A\n", "PNG"},
                {"\x80\x2A\x5F\xD7", "CIN"},
                {"AT&TFORM", "DJV"},
                {"msid", "SID"},
                {"\x1F\x8B\x08\0\0\0\0\0"s, "WMZ"},
                {"\x1F\x8B\x08\x08\0\0\0\0"s, "WMZ"},
                {"Sfff\1", "SFF"},
                {"{\\rtf1\\", "RTF"},
                {"DanM", "MSP"},
                {"LinS", "MSP"},
                {"\x0B#d", "WFX"},
                {"\x0B#\xC8", "WFX"},
                {"\xFF\xD8\xFF\xED..MR", "MRC", "CMP"},
                {"\xFF\xD8\xFF", "CMP"},
                {"Vexo", "CMP"},
                {"VXRI", "VMB"},
                {"VXRi", "VMB"},
                {padded("VEXO", 20) + "\1", "VMA", "CMP"},
                {padded(ones, 2048) + "PCD_", "PCD"},
                {padded(ones, 2048) + "RIFF", "riff"},
                {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "compound"},
                {"\x0E\x11\xFC\x0D\xD0\xCF\x11\xE0", "compound"},
                {"VECDUMP3", "VEC"},
                {"RASDUMP1", "VEC"},
                {"SIMPLE  ", "FIT"},
                {"\0\x3F"s, "CGM"},
                {"\1\xDA", "SGI"},
                {"\1\xFF", "DRW"},
                {"\x50\xC3", "CLP"},
                {"\x08\x09", "0908"},
                {"%%", "PDF"},
                {"....\x12\xAF", "FLC"},
                {"\0\0\0\x64\0\0\0\7"s, "XWD"},
                {"\0\0\0\x28\0\0\0\6"s, "XWD"},
                {"FORM", "IFF"},
                {"CAT ", "IFF"},
                {"LIST", "IFF"},
                {"RIFF", "riff"},
                {"\0\0\x27\x0A"s, "SHP"},
                {"AC1015", "DWG"},
                {"<?xml", "SVG"},
                {"\xEF\xBB\xBF<?xml", "SVG"},
                {"(DWF V", "DWF"},
                {"NITF", "NTF"},
                {"NSIF", "NTF"},
                {"\xFF\x4F", "J2K"},
                {"\0\0\0\x0CjP  "s, "J2K"},
                {padded("~\1\x0A", 16) + "\x18", "TGA"},
                {"~~\x09\0"s, "WMF"},
                {padded("\xD7\xCD\xC6\x9A", 26) + "\0\3"s, "WMF"},
                {padded("\xFFWPC", 10) + "\1", "WPG"},
                {padded("\xFFWPC", 10) + "\2", "VPG"},
                {"Paint Sh", "PSP"}};
  for (const auto& each : kCases) {
    SCOPED_TRACE(testing::PrintToString(each.bytes.substr(0, 12)));
    EXPECT_EQ(answerFor(padded(each.bytes)), each.answer);
    std::string changed = each.bytes;
    // An exclusive or changes any byte, even a zero: the M of "BM" goes from 0x4D to 0x0D, and a
    // final 0 becomes 0x40.
    changed.back() ^= 0x40;
    EXPECT_EQ(answerFor(padded(changed)), each.missed);
  }
  // A matching start is not enough if the file is too short. "BM" counts from 8 bytes on, "VEXO"
  // and "Paint Sh" only from 22, although the signatures themselves end after 2, 4 and 8 bytes.
  // Length 0 has an answer of its own.
  for (size_t length = 0; length < 24; ++length) {
    const char* undecided = length == 0 ? "empty" : "none";
    EXPECT_EQ(answerFor(padded("BM").substr(0, length)), length >= 8 ? "BMP" : undecided);
    EXPECT_EQ(answerFor(padded("VEXO").substr(0, length)), length >= 22 ? "CMP" : undecided);
    EXPECT_EQ(answerFor(padded("Paint Sh").substr(0, length)), length >= 22 ? "PSP" : undecided);
  }
}

TEST_F(Detection, TriesTheFiltersInOrder) {
  // The DICOM plug-in takes its turns too, but leaves no trace.
  const std::string general =
      "CAL IMG ICA PNM XPM DXF JBG PCT MAC WMF CMP GBR MPG CUT XBM WMP PTK SCT AFP SHP SMP PSP PCL CMX PLT RTF HTM TXT "
      "ECW CIN DJV ";
  const std::string compound = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  const struct {
    // The expected trials for the same bytes as a file and as a memory file. They differ where a
    // filter is asked only about files on disk, as DCS and DCR are after "II*". Empty in both
    // columns means that the detector's answer ends the query before any filter is asked.
    std::string start, onDisk, inMemory;
    // "%PDF" and the compound file are turned down in memory before any filter is tried, with a
    // code that says so. The other cases fail only because no filter knows the file.
    int32_t memoryCode = ERR_INVALID_FORMAT;
  } kCases[] = {{"nothing", general, general},
                {"GIF", "GIF " + general, "GIF " + general},
                {"VXANN", "", ""},
                {"L\0\0\0"s, "", ""},
                {"\x08\x09", "ITG DGN ", "ITG DGN "},
                {"RIFF", "ANI AVI " + general, "ANI AVI " + general},
                {"%!PS", "PDF EPS " + general, "EPS " + general},
                {"II*", "TIF CMP KDC TFX DCS DCR ", "TIF CMP KDC TFX "},
                {"%PDF", "PDF " + general, "", ERR_UNSUPPORTED_FORMAT},
                {compound, "FPX AWD WRD CMP ", "", ERR_UNSUPPORTED_FORMAT}};
  // With no filter knowing the file, each one asked declines, so trials shows the whole order
  // instead of stopping at the first success.
  knownTo = "";
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.start);
    setFile(padded(each.start));
    EXPECT_EQ(describe(), ERR_INVALID_FORMAT);
    EXPECT_EQ(trials, each.onDisk);
    EXPECT_EQ(describe(GETINFO_MEMORY_FILE), each.memoryCode);
    EXPECT_EQ(trials, each.inMemory);
  }
  // An empty file goes straight to the text filter, without the long general round.
  setFile("");
  knownTo = "TXT";
  EXPECT_EQ(describe(), SUCCESS);
  EXPECT_EQ(trials, "TXT ");
  EXPECT_EQ(fmtGetFileInfo(dir.path("missing").c_str(), &info, sizeof info, 0, nullptr), ERR_FILE_OPEN);
}

TEST_F(Detection, CompletesWhatTheFilterSays) {
  TestBitmap picture = blankBitmap(30, 20, 32);
  // A view turned by a quarter and 32 bits a pixel account for FILEINFO_TURNED and FILEINFO_ALPHA
  // in the flags expected below.
  picture->viewPerspective = PERSP_RIGHT_TOP;
  serve(*picture);
  ASSERT_EQ(describe(), SUCCESS);
  EXPECT_EQ(info.flags, FILEINFO_COMPLETE | FILEINFO_TURNED | FILEINFO_ALPHA | FILEINFO_NO_RESOLUTION);
  // The 150 comes together with FILEINFO_NO_RESOLUTION, so it is a default and not something the
  // filter reported.
  EXPECT_EQ(std::tuple(info.width, info.secondHeight, info.xResolution, info.fileSize), std::tuple(30, 20, 150, 19u));

  // info still carries FILEINFO_COMPLETE from the call before, so the name is never opened. What
  // this call adds is the upright description: the picture of 30 x 20 seen from right-top becomes
  // 20 wide with a top-left view. LOADOPT_DESCRIBE_AS_STORED, used in a later test, prevents this.
  ASSERT_EQ(fmtIdentifyFile("not looked at", &info, nullptr, 0, 0, nullptr, nullptr), SUCCESS);
  EXPECT_EQ(std::tuple(info.width, info.viewPerspective), std::tuple(20, PERSP_TOP_LEFT));

  // A preset format is a hint and not a decision. The filters for TIFF are asked first, and when
  // they decline, detection goes on to BMP.
  info = {.format = FMT_TIF, .flags = FILEINFO_FORMAT_PRESET};
  trials.clear();
  ASSERT_EQ(fmtIdentifyFile(file, &info, nullptr, 0, 0, nullptr, nullptr), SUCCESS);
  EXPECT_EQ(trials, "TIF CMP BMP ");

  // Bytes in memory have no file name, so a fixed one is reported.
  ASSERT_EQ(fmtGetMemoryFileInfo("BM......", &info, sizeof info, 8, 0, nullptr), SUCCESS);
  EXPECT_STREQ(info.name, "DUMMY");
  MemoryFile memory;
  fmtOpenMemoryFile(&memory, const_cast<char*>("BM......"), 8);
  fmtGetFileInfo("c:\\a.b\\long picture.jpeg.old", &info, sizeof info, 0, nullptr);
  fmtCloseMemoryFile(&memory, nullptr, nullptr, SUCCESS);
  // The name is cut to 8.3 form: eight characters of "long picture", then three of what follows
  // the first dot of the file name, "jpeg". The dot in the directory "a.b" does not count.
  EXPECT_STREQ(info.name, "long pic.jpe");
}

TEST_F(Detection, AFiltersDataGoesBackToIt) {
  on<&FilterRecord::fltInfo, InfoFilterContext>([](InfoFilterContext& context) {
    // The filter leaves a block behind and sets no way to free it. In the first query below the
    // layer has to release it by itself; once fltFreeData is set, that entry must do so, exactly
    // once.
    context.context->filterData = imgGlobalAlloc(8);
    return SUCCESS;
  });
  EXPECT_EQ(describe(), SUCCESS);  // freed by the layer, as the leak check sees
  // Static, because a lambda that captures cannot become a plain function pointer, and one that
  // captures nothing can still use a static.
  static int freed = 0;
  const FreeDataEntry entry = [](void* data, uint32_t) WINAPI { return imgGlobalFree(data) + ++freed; };
  // The record stores its entries under one common type. Going through void (*)() keeps compilers
  // from warning about a cast between unlike function types; the pointer may only be called as
  // what it really is.
  filterRecord("BMP").fltFreeData = reinterpret_cast<FilterEntry>(reinterpret_cast<void (*)()>(entry));
  EXPECT_EQ(describe(), SUCCESS);
  EXPECT_EQ(freed, 1);
}

TEST_F(Detection, ACallbackDescribesRawFiles) {
  RawInfoRecord raw{.format = FMT_RAW_PACKBITS, .width = 10, .height = 3, .bitsPerPixel = 24, .layout = RAW_TOP_LEFT};
  const RawInfoCallback give = [](FileHandle, RawInfoRecord* out, UserData from) WINAPI {
    *out = *reinterpret_cast<RawInfoRecord*>(from);
    return SUCCESS;
  };
  // Setting a callback returns the one before it, and here there was none.
  EXPECT_EQ(fmtSetRawInfoCallback(give, reinterpret_cast<UserData>(&raw)), nullptr);
  // The file is no fax, so a filter that would know one must not be the one to answer: the
  // description has to come from the callback.
  knownTo = "FAX";
  ASSERT_EQ(describe(), SUCCESS);
  EXPECT_EQ(info.flags, FILEINFO_RAW | FILEINFO_COMPRESSED);
  EXPECT_STREQ(info.compression, "Raw PackBits");
  // Rows are rounded up to four bytes: 10 pixels of 24 bits take 30 bytes, so 32, and three rows
  // make 96.
  EXPECT_EQ(info.imageSize, 96u);

  // The negative width is an error code that nothing else would produce, so the -10 below shows
  // that the load went to the TIF filter and that the raw description reached it.
  on<&FilterRecord::fltLoad, LoadContext>(
      [](LoadContext& context) { return running() == "TIF" && context.hasRawInfo ? -context.rawInfo.width : 0; });
  BitmapDesc bitmap;
  EXPECT_EQ(fmtLoadFileSimple(file, &bitmap, kDesc, 0, PIXORDER_BGR, nullptr, nullptr), -10);

  // Without a row count the description is incomplete, so after the general round the fax filter
  // is asked to complete it.
  raw = {.format = FMT_FAX_G4, .width = 1728, .height = RAW_SIZE_UNKNOWN};
  EXPECT_EQ(describe(), SUCCESS);
  EXPECT_THAT(trials, testing::EndsWith("DJV FAX "));
  // PNG is not a raw format, so the callback's answer is refused although the callback itself
  // succeeds.
  raw.format = FMT_PNG;
  EXPECT_EQ(describe(), ERR_INVALID_FORMAT);
}

// What the callback gives, and how often it was asked.
struct RawAnswer {
  RawInfoRecord record;
  int32_t result = SUCCESS;
  int calls = 0;
};

// The user data is the address of a RawAnswer, which must therefore live as long as the callback
// is set. Calls are counted before the result is given, so failing ones count too.
int32_t WINAPI giveRaw(FileHandle, RawInfoRecord* out, UserData from) {
  RawAnswer& answer = *reinterpret_cast<RawAnswer*>(from);
  ++answer.calls;
  *out = answer.record;
  return answer.result;
}

TEST_F(Detection, APresetRawNumberIsDescribedByTheCallbackAlone) {
  // At one bit a pixel, 10 pixels need 2 bytes, rounded up to 4, and three rows make the 12 bytes
  // of image size expected for every case.
  RawAnswer answer{.record = {.width = 10, .height = 3, .bitsPerPixel = 1, .xResolution = 200, .yResolution = 300}};
  fmtSetRawInfoCallback(giveRaw, reinterpret_cast<UserData>(&answer));
  EXPECT_EQ(fmtGetRawInfoUserData(), reinterpret_cast<UserData>(&answer));
  knownTo = "";
  // Without this option a turned picture would be described upright, with its sides exchanged, and
  // the view could not be compared with the layout bit.
  LoadOptions asStored{.flags = LOADOPT_DESCRIBE_AS_STORED};
  struct Case {
    int32_t format;
    uint32_t layout;
    const char* compression;
    uint32_t perspective, order;
  };
  // The first layout bit found gives the view, in this order: top-left, right-top, bottom-right, left-bottom, left-top,
  // top-right, right-bottom. A bit that means nothing is ignored.
  constexpr uint32_t kMeaninglessBit = 0x8;
  // Most rows set two layout bits, so that the pair shows which one wins: RAW_RIGHT_TOP with
  // RAW_BOTTOM_RIGHT gives PERSP_RIGHT_TOP. No usable layout bit means bottom-left. The colour
  // orders rank in the same way, RGB before gray before wide RGB, and BGR applies when none is
  // given.
  const Case kCases[] = {
      {FMT_FAX_G3, RAW_TOP_LEFT | RAW_RIGHT_TOP, "CCITT Group 3 Fax", PERSP_TOP_LEFT, PIXORDER_BGR},
      {FMT_FAX_G3_67, RAW_RIGHT_TOP | RAW_BOTTOM_RIGHT, "CCITT Group 3 Fax", PERSP_RIGHT_TOP, PIXORDER_BGR},
      {FMT_FAX_G4, RAW_BOTTOM_RIGHT | RAW_LEFT_BOTTOM | RAW_ORDER_RGB, "CCITT Group 4 Fax", PERSP_BOTTOM_RIGHT,
       PIXORDER_RGB},
      {FMT_RAW, RAW_LEFT_BOTTOM | RAW_LEFT_TOP, "None", PERSP_LEFT_BOTTOM, PIXORDER_BGR},
      {FMT_RAW_RGB, RAW_LEFT_TOP | RAW_ORDER_GRAY, "Raw RGB", PERSP_LEFT_TOP, PIXORDER_GRAY},
      {FMT_RAW_RLE4, RAW_TOP_RIGHT | RAW_ORDER_GRAY | RAW_ORDER_RGB, "Raw RLE4", PERSP_TOP_RIGHT, PIXORDER_RGB},
      {FMT_RAW_RLE8, RAW_RIGHT_BOTTOM | RAW_ORDER_WIDE_RGB, "Raw RLE8", PERSP_RIGHT_BOTTOM, PIXORDER_WIDE_RGB},
      {FMT_RAW_BITFIELDS, 0, "Raw BITFIELDS", PERSP_BOTTOM_LEFT, PIXORDER_BGR},
      {FMT_RAW_PACKBITS, kMeaninglessBit, "Raw PackBits", PERSP_BOTTOM_LEFT, PIXORDER_BGR},
      {FMT_RAW_JPEG, RAW_ORDER_WIDE_RGB | RAW_ORDER_GRAY, "Raw JPEG", PERSP_BOTTOM_LEFT, PIXORDER_GRAY},
      {FMT_RAW_CCITT, RAW_RIGHT_BOTTOM | RAW_TOP_RIGHT, "Raw CCITT", PERSP_TOP_RIGHT, PIXORDER_BGR}};
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.format);
    answer.record.format = each.format;
    answer.record.layout = each.layout;
    answer.calls = 0;
    trials.clear();
    info = {.format = each.format, .flags = FILEINFO_FORMAT_PRESET};
    ASSERT_EQ(fmtIdentifyFile(file, &info, nullptr, 0, 0, &asStored, nullptr), SUCCESS);
    // One question to the callback and none to a filter: the preset number alone selects the raw
    // path.
    EXPECT_EQ(std::tuple(answer.calls, trials), std::tuple(1, ""));
    EXPECT_STREQ(info.compression, each.compression);
    // Bottom-left counts as upright, since it differs from top-left only in the order of the rows.
    const bool upright = each.perspective == PERSP_TOP_LEFT || each.perspective == PERSP_BOTTOM_LEFT;
    const uint32_t turned = upright ? 0 : FILEINFO_TURNED;
    // FMT_RAW is the one format here without the compression flag; even FMT_RAW_RGB has it.
    const uint32_t compressed = each.format == FMT_RAW ? 0 : FILEINFO_COMPRESSED;
    EXPECT_EQ(info.flags, FILEINFO_RAW | compressed | FILEINFO_COMPLETE | turned);
    EXPECT_EQ(std::tuple(info.format, info.viewPerspective, info.colorOrder),
              std::tuple(each.format, each.perspective, each.order));
    EXPECT_EQ(std::tuple(info.width, info.height, info.xResolution, info.yResolution, info.imageSize),
              std::tuple(10, 3, 200, 300, 12u));
  }

  // A fax whose rows were not counted is left to the fax filter, and the description is not asked for twice.
  answer.record = {.format = FMT_FAX_G4, .width = 1728, .height = RAW_SIZE_UNKNOWN};
  for (const bool faxKnowsIt : {true, false}) {
    SCOPED_TRACE(faxKnowsIt);
    knownTo = faxKnowsIt ? "FAX" : "";
    answer.calls = 0;
    trials.clear();
    info = {.format = FMT_FAX_G4, .flags = FILEINFO_FORMAT_PRESET};
    // If the fax filter knows the file, it is the only one asked. If not, the general round
    // follows and ends with DJV, without the second turn for FAX that a raw description obtained
    // at that point would bring.
    EXPECT_EQ(fmtIdentifyFile(file, &info, nullptr, 0, 0, nullptr, nullptr), faxKnowsIt ? SUCCESS : ERR_INVALID_FORMAT);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_THAT(trials, faxKnowsIt ? testing::Matcher<std::string>("FAX ") : testing::EndsWith("DJV "));
  }
  // The callback's own error code is not passed on; the caller sees only that the format is
  // invalid.
  answer = {.record = {.format = FMT_RAW_RGB, .width = 1, .height = 1}, .result = kFilterFailure};
  info = {.format = FMT_RAW_RGB, .flags = FILEINFO_FORMAT_PRESET};
  EXPECT_EQ(fmtIdentifyFile(file, &info, nullptr, 0, 0, nullptr, nullptr), ERR_INVALID_FORMAT);
  EXPECT_EQ(answer.calls, 1);
  // answer is a local variable, so the callback that points to it must be gone before the test
  // returns.
  fmtSetRawInfoCallback(nullptr, 0);
}

// TIFF and JPEG pages may follow each other in one file.
TEST_F(Detection, APageThatTheLastFilterDoesNotKnowIsIdentifiedAgain) {
  const TestBitmap picture = noiseBitmap(5, 4, 8);
  serve(*picture);
  setFile(padded("II*"s + '\0'));
  // The filter that knows each page; past the last page it describes the last one.
  std::string knowsPages = "TCT";
  // From a letter in knowsPages to the filter that knows such a page and the format it reports.
  const std::map<char, std::pair<std::string, int32_t>> kFilters = {
      {'T', {"TIF", FMT_TIF}}, {'C', {"CMP", FMT_JPEG_444_11}}, {'B', {"BMP", FMT_BMP}}};
  on<&FilterRecord::fltInfo, InfoFilterContext>([&](InfoFilterContext& context) {
    const int32_t page = context.options.page;
    // Noted before the filter decides, so that refusals appear in the list as well.
    trials += running() + std::to_string(page) + " ";
    // Pages count from 1. With "TCT", page 2 gives index 1, and page 4 is held at index 2 and
    // reported as page 3. A page number lower than the one asked for is how the loader learns that
    // the file has ended.
    const size_t known = std::min<size_t>(page, knowsPages.size()) - 1;
    const auto filter = kFilters.find(knowsPages[known]);
    // 'X' is not in the map, so the second page of "BX" is refused by whichever filter is asked.
    if (filter == kFilters.end() || filter->second.first != running()) return kFilterFailure;
    FileInfo& found = *context.info;
    found.format = filter->second.second;
    found.page = static_cast<int32_t>(known) + 1;
    found.width = picture->width;
    found.height = picture->height;
    found.bitsPerPixel = picture->bitsPerPixel;
    return SUCCESS;
  });
  BitmapList list = nullptr;
  uint32_t count = 0;
  EXPECT_EQ(fmtLoadFileToList(file, &list, 0, LOADORDER_BGR_OR_GRAY, nullptr, nullptr), SUCCESS);
  imgGetBitmapListCount(list, &count);
  imgDestroyBitmapList(list);
  EXPECT_EQ(count, 3u);
  // Each page goes first to the filter that gave the page before. When TIF refuses page 2,
  // identification starts again, with TIF once more, and gets to CMP. Page 4 is described as page
  // 3 both times, which ends the list at three.
  EXPECT_EQ(trials, "TIF1 TIF2 TIF2 CMP2 CMP3 CMP3 TIF3 TIF4 TIF4 ");

  // Another filter that cannot answer ends the load, with the pages before.
  knowsPages = "BX";
  setFile("BM and what follows");
  trials.clear();
  list = nullptr;
  EXPECT_EQ(fmtLoadFileToList(file, &list, 0, LOADORDER_BGR_OR_GRAY, nullptr, nullptr), SUCCESS);
  imgGetBitmapListCount(list, &count);
  imgDestroyBitmapList(list);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(trials, "BMP1 BMP2 ");
}

TEST_F(Detection, DocumentsGoToTheirFilters) {
  int document = 0;
  // Returns the kind from the parameters it was given, so the 3 expected further down proves that
  // fmtSetDocumentParams reached the HTM filter.
  on<&FilterRecord::fltLoad, LoadContext>([&](LoadContext& context) {
    return running() == "HTM" && context.document == &document ? static_cast<int32_t>(context.documentParams.kind) : 0;
  });
  on<&FilterRecord::fltSave, SaveContext>(
      [&](SaveContext& context) { return running() == "RTF" && context.document == &document; });
  // The file is identified, but its format is not one that loads as a document. Changing the
  // reported format on the next line is what lets the later load through.
  EXPECT_EQ(fmtLoadDocument(file, &document, nullptr), ERR_INVALID_FORMAT);
  format = FMT_HTM_216;
  const auto params = [] {
    // Filled with 9 so that a word the call leaves unwritten cannot pass for the zero expected at
    // first.
    std::array<uint32_t, 3> words{9, 9, 9};
    EXPECT_EQ(fmtGetDocumentParams(&words[0], &words[1], &words[2]), SUCCESS);
    return words;
  };
  EXPECT_EQ(params(), (std::array<uint32_t, 3>{0, 0, 0}));
  EXPECT_EQ(fmtSetDocumentParams(1, 2, 3), SUCCESS);
  // A kind of 0 or 5 is rejected as a whole: the 7 and 8 beside it are not stored either, and 1,
  // 2, 3 remain.
  for (const uint32_t kind : {0u, 5u}) EXPECT_EQ(fmtSetDocumentParams(7, 8, kind), ERR_INVALID_PARAMETER);
  EXPECT_EQ(params(), (std::array<uint32_t, 3>{1, 2, 3}));
  uint32_t kind = 0;
  // Null pointers are allowed for words that the caller does not want.
  EXPECT_EQ(fmtGetDocumentParams(nullptr, nullptr, &kind), SUCCESS);
  EXPECT_EQ(kind, 3u);
  EXPECT_EQ(fmtLoadDocumentFromMemory("BM......", &document, 8, nullptr), 3);
  // A lookup by format finds no record for HTML, although the document load has just used that
  // filter.
  EXPECT_EQ(fmtRecordForFormat(format).record, nullptr);
  HGLOBAL block = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(fmtSaveDocumentToGlobal(&block, &document, FMT_RTF_228, &size, nullptr), SUCCESS);
  EXPECT_EQ(fmtSaveDocument(file, &document, FMT_PDF_222, nullptr), ERR_UNSUPPORTED_FORMAT);
}

struct Filters : testing::Test {
  // Puts back the preload and ignore lists before the thread's state is dropped, so that the next
  // test does not start with the lists of this one.
  ~Filters() override {
    fmtSetPreloadFilters(4, -1, "FAX,CMP,TIF,JBG,VMB,BMP,PCX");
    fmtSetIgnoredFilters("");
    imgCleanupThreadSlots(TRUE);
  }

  // Acquires and releases at once, which makes the filter the most recent one without keeping it
  // in use. A failed acquire is not followed by a release.
  static bool use(FormatCode code) {
    return fmtAcquireFilter(&filterRecord(code)) && fmtReleaseFilter(SUCCESS, &filterRecord(code));
  }

  // Codes from the least to the most recently used, then the number of cached filters. Fixed
  // filters are not in this list.
  static std::string recent() {
    std::string codes;
    for (const FilterRecord* record = filterTable().head; record; record = record->next) codes += record->code + " "s;
    return codes + std::to_string(filterTable().cachedCount);
  }
};

TEST_F(Filters, AreBoundByNameUnlessIgnored) {
  fmtSetIgnoredFilters("png;tif");
  // Setting a list only stores it; this call puts it into effect.
  fmtApplyFilterLists();
  // Of the seven preloaded filters the first four, FAX, CMP, TIF and JBG, are fixed, which leaves
  // three in the cached list.
  EXPECT_EQ(recent(), "VMB BMP PCX 3");
  EXPECT_TRUE(filterRecord("JBG").fixed);
  EXPECT_FALSE(use("PNG"));
  // TIF is on the ignore list too, but it is one of the fixed filters and stays usable.
  EXPECT_TRUE(use("TIF") && use("DIC"));
  FilterEntries entries{};
  EXPECT_TRUE(fmtGetFilterEntries(&entries, FormatCode("DIC").index));
  for (const int32_t index : {-1, 2, 82}) EXPECT_FALSE(fmtGetFilterEntries(&entries, index));

  fmtAcquireFilter(&filterRecord("DIC"));
  fmtSetIgnoredFilters("");
  fmtApplyFilterLists();
  EXPECT_FALSE(use("PNG")) << "a list waits while a filter is in use";
  fmtReleaseFilter(SUCCESS, &filterRecord("DIC"));
  fmtApplyFilterLists();
  EXPECT_TRUE(use("PNG"));
}

TEST_F(Filters, TheFileNameIsWhatFollowsTheLastSeparator) {
  const std::pair<const char*, size_t> kCases[] = {{"c:\\dir/sub\\name.ext", 11},
                                                   {"dir\\a/b:c", 8},
                                                   {"x:name", 2},
                                                   {"a/b\\c:d/e", 8},
                                                   {"name", 0},
                                                   {"dir\\", 4},
                                                   {"", 0}};
  // Compares addresses: the result points into the caller's string and is not a copy. Backslash,
  // slash and colon all separate, and the last of them decides, so "dir\\a/b:c" gives offset 8.
  // After a final separator the result is the empty end of the string.
  for (const auto& [path, offset] : kCases) EXPECT_EQ(fmtGetFileNamePart(path), path + offset) << path;
  EXPECT_EQ(fmtGetFileNamePart(nullptr), nullptr);
  EXPECT_EQ(fmtLoadLibrary(0, nullptr), nullptr);
  const ScratchDir dir;
  EXPECT_EQ(fmtLoadLibrary(0, dir.path("missing.dll").c_str()), nullptr);
}

TEST_F(Filters, TheLeastRecentThatIsNotInUseIsEvicted) {
  // No fixed filters and room for two cached ones.
  fmtSetPreloadFilters(0, 2, "");
  fmtApplyFilterLists();
  fmtAcquireFilter(&filterRecord("TGA"));
  // TGA is the least recent but is held, so GIF and then PNG have to make way, and PSD is left
  // beside it.
  for (const FormatCode code : {FormatCode("GIF"), {"PNG"}, {"PSD"}}) use(code);
  EXPECT_EQ(recent(), "TGA PSD 2");
  fmtReleaseFilter(SUCCESS, &filterRecord("TGA"));
  use("GIF");
  use("TGA");
  EXPECT_EQ(recent(), "PSD GIF TGA 2");
  // With room for neither fixed nor cached filters, none can be acquired.
  fmtSetPreloadFilters(0, 0, nullptr);
  EXPECT_FALSE(use("RAS"));
}

TEST_F(Filters, TheFirstCallAfterEveryThreadHasEndedFindsANewTable) {
  // Takes this thread out first, so that the one started next is the only user of the table and
  // its end is the end of the table.
  imgCleanupThreadSlots(TRUE);
  std::thread([] {
    fmtGetThreadState();
    filterRecord("TGA").ignored = 1;
  }).join();
  // The first call after that builds the table anew. The mark that the other thread left in the
  // TGA record must not be found in it.
  fmtGetThreadState();
  EXPECT_FALSE(filterRecord("TGA").ignored);
}

TEST_F(Filters, WorkForAThreadWithoutARecord) {
  failEachInTurn(
      Fault::allocation,
      [] {
        // May fail when the allocation under test is the one refused. The table must then still be
        // usable, with its DIC record and its module handle.
        const bool created = fmtCreateThreadState();
        const std::string_view code = filterRecord("DIC").code;
        const bool ready = code == "DIC" && filterTable().moduleHandle;
        // Every round has to begin without a record for this thread, or later rounds would have no
        // allocation left to fail.
        imgCleanupThreadSlots(TRUE);
        return created || ready;
      },
      [](bool ready) { EXPECT_TRUE(ready); });
}

}  // namespace
}  // namespace vexo::test
