#include "fileformat/detection/signatures.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "kernel/base/file_io.h"
#include "platform/bytes.h"

namespace vexo {
namespace {

using namespace std::string_view_literals;

// Nothing means that the next test is to be tried.
using Verdict = std::optional<FilterChoice>;

// Some bytes of the file.
template <size_t kSize>
struct Block {
  std::array<uint8_t, kSize> bytes{};

  bool read(FileHandle file, uint32_t count = kSize) {
    return imgReadFile(file, bytes.data(), count) == static_cast<int32_t>(count);
  }
  bool readAt(FileHandle file, int32_t offset) {
    imgSeekFile(file, offset, ORIGIN_BEGIN);
    return read(file);
  }

  uint8_t operator[](size_t at) const { return bytes[at]; }
  uint16_t word(size_t at) const { return loadLittle<uint16_t>(&bytes[at]); }
  uint32_t dword(size_t at) const { return loadLittle<uint32_t>(&bytes[at]); }
  bool has(std::string_view text, size_t at = 0) const {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), kSize).substr(at).starts_with(text);
  }
};

using Header = Block<8>;

bool isOneOf(int value, std::initializer_list<int> values) { return std::ranges::count(values, value) > 0; }

Verdict when(bool matches, FormatCode code) { return matches ? Verdict(FilterChoice(code)) : std::nullopt; }

// Bytes that decide by themselves.
struct Signature {
  std::string_view bytes;
  std::optional<FormatCode> code;
  DetectAnswer special = DETECT_NONE;
};

Verdict firstOf(std::span<const Signature> signatures, const Header& header) {
  for (const Signature& signature : signatures) {
    if (header.has(signature.bytes)) return signature.code ? FilterChoice(*signature.code) : signature.special;
  }
  return std::nullopt;
}

// Within a table only a longer signature can hide another, and it stands first. The tables themselves, and the tests
// between them, are in an order that matters.
constexpr Signature kLeading[] = {
    {"L\0\0\0"sv, {}, DETECT_SHORTCUT},
    {"II\x1A\0\0\0HE"sv, "CRW"},
    {"MM\x1A\0\0\0HE"sv, "CRW"},
    {"II", {}, DETECT_TIFF_LIKE},
    {"MM", {}, DETECT_TIFF_LIKE},
    {"BM", "BMP"},
    {"8BPS", "PSD"},
    {"\xDC\xDC\0\0"sv, "FAX"},
    {"%PDF", "PDF"},
    {"%!PS", {}, DETECT_POSTSCRIPT},
    {"VCMW", "CMW"},
    {"\x59\xA6\x6A\x95", "RAS"},
    {"\xC5\xD0\xD3\xC6", "EPS"},
    {"GIF", "GIF"},
    {"\xB1\x68\xDE\x3A", "PCX"},
    {"\x89PNG\r\n\x1A\n", "PNG"},
    {"\x80\x2A\x5F\xD7", "CIN"},
    {"AT&TFORM", "DJV"},
    {"msid", "SID"},
    {"\x1F\x8B\x08\0\0\0\0\0"sv, "WMZ"},
    {"\x1F\x8B\x08\x08\0\0\0\0"sv, "WMZ"},
    {"Sfff\x01", "SFF"},
    {"{\\rtf1\\", "RTF"},
    {"DanM", "MSP"},
    {"DanS", "MSP"},
    {"LinM", "MSP"},
    {"LinS", "MSP"},
    {"\x0B#d", "WFX"},
    {"\x0B#\xC8", "WFX"},
    {"\xFF\xD8\xFF", "CMP"},
    {"Vexo", "CMP"},
    {"VXRI", "VMB"},
    {"VXRi", "VMB"},
};

constexpr Signature kMiddle[] = {
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", {}, DETECT_COMPOUND_FILE},
    {"\x0E\x11\xFC\x0D\xD0\xCF\x11\xE0", {}, DETECT_COMPOUND_FILE},
    {"VECDUMP1", "VEC"},
    {"VECDUMP2", "VEC"},
    {"VECDUMP3", "VEC"},
    {"RASDUMP1", "VEC"},
    {"SIMPLE  ", "FIT"},
    {"\x01\xDA", "SGI"},
    {"\x01\xFF", "DRW"},
    {"\x50\xC3", "CLP"},
    {"\x08\x09", {}, DETECT_0908},
    {"%!", "PDF"},
    {"%%", "PDF"},
};

constexpr Signature kLate[] = {
    {"FORM", "IFF"},   {"CAT ", "IFF"},   {"LIST", "IFF"},   {"RIFF", {}, DETECT_RIFF}, {"\0\0\x27\x0A"sv, "SHP"},
    {"AC1012", "DWG"}, {"AC1013", "DWG"}, {"AC1014", "DWG"}, {"AC1015", "DWG"},
};

constexpr Signature kLast[] = {
    {"(DWF V", "DWF"}, {"NITF", "NTF"}, {"NSIF", "NTF"}, {"\xFF\x4F", "J2K"}, {"\0\0\0\x0CjP  "sv, "J2K"},
};

template <const auto& kSignatures>
Verdict byTable(FileHandle, Header& header) {
  return firstOf(kSignatures, header);
}

// An icon or a cursor whose first image is a DIB.
Verdict byIconDirectory(FileHandle file, Header& header) {
  constexpr int32_t kFirstImageField = 18;
  if (header.word(0) != 0 || !isOneOf(header.word(2), {1, 2}) || header.word(4) == 0) return std::nullopt;
  Block<4> value;
  const bool found = value.readAt(file, kFirstImageField) && value.readAt(file, static_cast<int32_t>(value.dword(0)));
  return when(found && value.dword(0) == sizeof(BITMAPINFOHEADER), "BMP");
}

Verdict byPcxFields(FileHandle, Header& header) {
  return when(header[0] == 0x0A && header[1] <= 5 && isOneOf(header[3], {1, 2, 3, 4, 8, 24}), "PCX");
}

Verdict byMixedRasterMarker(FileHandle, Header& header) {
  return when(header.has("\xFF\xD8\xFF\xED") && header.has("MR", 6), "MRC");
}

Verdict byCmpHeader(FileHandle file, Header& header) {
  constexpr int32_t kRest = 4;
  constexpr size_t kKindByte = 20;
  if (!header.has("VEXO") || imgSeekFile(file, kRest, ORIGIN_BEGIN) != kRest) return std::nullopt;
  Block<18> rest;
  if (!rest.read(file)) return DETECT_NONE;
  return FilterChoice(rest[kKindByte - kRest] == 1 ? "VMA" : "CMP");
}

// The later tests see the four bytes that this one reads in place of the file's first.
Verdict bySecondSector(FileHandle file, Header& header) {
  constexpr int32_t kSector = 2048;
  if (std::ranges::count(header.bytes, 0xFF) < std::ssize(header.bytes)) return std::nullopt;
  if (imgSeekFile(file, kSector, ORIGIN_BEGIN) != kSector) return std::nullopt;
  if (!header.read(file, 4)) return DETECT_NONE;
  return when(header.has("PCD_"), "PCD");
}

Verdict byCgmCommand(FileHandle, Header& header) { return when(header[0] == 0 && (header[1] & 0xE0) == 0x20, "CGM"); }

Verdict byFlicMagic(FileHandle, Header& header) { return when(isOneOf(header.word(4), {0xAF11, 0xAF12}), "FLC"); }

Verdict byWindowDumpFields(FileHandle, Header& header) {
  const auto headerSize = loadBig<uint32_t>(header.bytes.data());
  const auto version = loadBig<uint32_t>(header.bytes.data() + 4);
  return when((version == 7 && headerSize >= 100) || (version == 6 && headerSize >= 40), "XWD");
}

// With or without a byte order mark.
Verdict byXmlDeclaration(FileHandle, Header& header) {
  return when(header.has("<?xml") || header.has("<?xml", 3), "SVG");
}

Verdict byTargaFields(FileHandle file, Header&) {
  Block<18> tga;
  if (!tga.readAt(file, 0)) return DETECT_NONE;
  const bool hasSize = tga.word(12) != 0 && tga.word(14) != 0;
  return when(tga[1] <= 1 && isOneOf(tga[2], {1, 2, 3, 9, 10, 11}) && hasSize && isOneOf(tga[16], {8, 16, 24, 32}),
              "TGA");
}

Verdict byMetafileHeader(FileHandle file, Header&) {
  constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
  constexpr int32_t kPlaceableBytes = 22;
  Block<kPlaceableBytes> placeable;
  if (!placeable.readAt(file, 0)) return DETECT_NONE;
  if (placeable.dword(0) != kPlaceableKey) imgSeekFile(file, -kPlaceableBytes, ORIGIN_CURRENT);
  Block<18> metafile;
  if (!metafile.read(file)) return DETECT_NONE;
  return when(metafile.word(4) == 0x0300 || metafile.word(2) == 9, "WMF");
}

Verdict byWpgVersion(FileHandle file, Header&) {
  Block<16> wpg;
  if (!wpg.readAt(file, 0)) return DETECT_NONE;
  if (!wpg.has("\xFFWPC")) return std::nullopt;
  return wpg[10] == 1 ? FilterChoice("WPG") : when(wpg[10] == 2, "VPG");
}

using Test = Verdict (*)(FileHandle, Header&);

constexpr Test kTests[] = {
    byIconDirectory,  byPcxFields,   byMixedRasterMarker, byTable<kLeading>,  byCmpHeader,    bySecondSector,
    byTable<kMiddle>, byCgmCommand,  byFlicMagic,         byWindowDumpFields, byTable<kLate>, byXmlDeclaration,
    byTable<kLast>,   byTargaFields, byMetafileHeader,    byWpgVersion,
};

}  // namespace

FilterChoice fmtDetectFormat(const InfoFilterContext* context) {
  Header first;
  imgSeekFile(context->handle, 0, ORIGIN_BEGIN);
  const int32_t count = imgReadFile(context->handle, first.bytes.data(), sizeof first.bytes);
  if (count != std::ssize(first.bytes)) return count == 0 ? DETECT_EMPTY : DETECT_NONE;
  Header header = first;
  for (const Test test : kTests) {
    if (const Verdict verdict = test(context->handle, header)) return *verdict;
  }
  return when(first.has("Paint Sh"), "PSP").value_or(DETECT_NONE);
}

bool fileformat::isAnnotationFile(FileHandle file) {
  Block<5> start;
  return start.readAt(file, 0) && start.has("VXANN");
}

}  // namespace vexo
