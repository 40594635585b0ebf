/*
 * Holds one constant row for each format number, with the code of its filter, the rule for its
 * save depth and its traits, and answers lookups by number from it. findFormat does a binary
 * search, so the rows must stay in ascending order of number. The other lookups go through it:
 * filterWith and fmtRecordForFormat turn a row into a filter record, and fmtGetSaveBits hands the
 * row's rule to depthBy. None of them binds or acquires the filter that it names.
 */
#include "fileformat/format_table.h"

#include <algorithm>

#include "kernel/palette/palette.h"

namespace vexo {
namespace fileformat {
namespace {

using enum SaveDepth;

// For filters that both read and write tags and comments. A row with less lists its traits one by
// one: FMT_TIF_155 only reads them, and the FPX rows have comments but no tags.
constexpr uint32_t kMetadata = kReadsTags | kWritesTags | kReadsComments | kWritesComments;
constexpr uint32_t kGrayAt8And16 = kGrayAt8 | kGrayAt16;

// Several numbers can share one code, as the TIF rows do, and differ in depth rule or traits. A
// row that stops early takes the defaults of Format: FMT_VMA saves at the bitmap's own depth and
// has no traits and no stamp. A new row goes where its number belongs, not beside its code.
constexpr Format kFormats[] = {
    {FMT_PCX, "PCX", indexedOr24},
    {FMT_GIF, "GIF", upTo8, kReadsComments},
    {FMT_TIF, "TIF", own, kMetadata | kStoresPerspective},
    {FMT_TGA, "TGA", eightTo32},
    {FMT_CMP, "CMP", grayOr24, kMetadata | kReadsStamp | kGrayAt8 | kDeliversWideRgb, StampKind::inMarker},
    {FMT_BMP, "BMP", indexedOr16To32},
    {FMT_JPEG_444, "CMP", grayOr24, kMetadata | kReadsStamp | kWritesStamp | kGrayAt8And16 | kDeliversWideRgb,
     StampKind::inMarker},
    {FMT_JPEG_444_11, "CMP", grayOr24,
     kMetadata | kWritesStamp | kStoresPerspective | kGrayAt8And16 | kDeliversWideRgb},
    {FMT_BMP_14, "BMP", indexedOr24},
    {FMT_WMF, "WMF", eightOr24},
    {FMT_16, "EPS", eight, kAlwaysGray},
    {FMT_TIF_17, "TIF", own, kMetadata | kStoresPerspective},
    {FMT_CMP_20, "CMP", own, kGrayAt8 | kDeliversWideRgb, StampKind::inMarker},
    {FMT_JPEG_411, "CMP", grayOr24, kMetadata | kReadsStamp | kWritesStamp | kGrayAt8And16 | kDeliversWideRgb,
     StampKind::inMarker},
    {FMT_JPEG_411_22, "CMP", grayOr24,
     kMetadata | kWritesStamp | kStoresPerspective | kGrayAt8And16 | kDeliversWideRgb},
    {FMT_JPEG_422, "CMP", grayOr24, kMetadata | kReadsStamp | kWritesStamp | kGrayAt8And16 | kDeliversWideRgb,
     StampKind::inMarker},
    {FMT_JPEG_422_24, "CMP", grayOr24,
     kMetadata | kWritesStamp | kStoresPerspective | kGrayAt8And16 | kDeliversWideRgb},
    {FMT_TIF_25, "TIF", one, kMetadata | kStoresPerspective},
    {FMT_VMB, "VMB", one},
    {FMT_TIF_27, "TIF", one, kMetadata | kStoresPerspective},
    {FMT_TIF_28, "TIF", one, kMetadata | kStoresPerspective},
    {FMT_TIF_29, "TIF", one, kMetadata | kStoresPerspective},
    {FMT_VMA, "VMA"},
    {FMT_CAL, "CAL", one, kStoresPerspective},
    {FMT_MAC, "MAC", one},
    {FMT_IMG, "IMG", one},
    {FMT_MSP, "MSP", one},
    {FMT_WPG, "WPG", indexed},
    {FMT_RAS, "RAS", indexedOr24Or32},
    {FMT_PCT, "PCT", indexedOr24},
    {FMT_PCD, "PCD"},
    {FMT_DXF, "DXF"},
    {FMT_AVI, "AVI"},
    {FMT_FLC, "FLC", eight, kReadsStamp, StampKind::indexed},
    {FMT_CGM, "CGM", twentyFour},
    {FMT_EPS, "EPS"},
    {FMT_EPS_64, "EPS"},
    {FMT_FAX_G3, "FAX", one},
    {FMT_FAX_G3_67, "FAX", one},
    {FMT_FAX_G4, "FAX", one},
    {FMT_WFX, "WFX", one, kFaxPage},
    {FMT_WFX_70, "WFX", one, kFaxPage},
    {FMT_ICA, "ICA", one, kReadsComments},
    {FMT_ICA_72, "ICA", one, kReadsComments},
    {FMT_ICA_73, "ICA", one, kReadsComments},
    {FMT_BMP_74, "BMP", indexedOr24},
    {FMT_PNG, "PNG", indexedOr24, kReadsComments},
    {FMT_PSD, "PSD", oneOr8Or24},
    {FMT_ICA_77, "ICA", one, kReadsComments},
    {FMT_ICA_78, "ICA", one, kReadsComments},
    {FMT_ICA_79, "ICA", one, kReadsComments},
    {FMT_FPX, "FPX", twentyFour, kReadsComments | kWritesComments | kReadsStamp | kWritesStamp | kGrayAt8},
    {FMT_FPX_81, "FPX", twentyFour, kReadsComments | kWritesComments | kReadsStamp | kWritesStamp | kGrayAt8},
    {FMT_FPX_82, "FPX", twentyFour, kReadsComments | kWritesComments | kReadsStamp | kWritesStamp | kGrayAt8},
    {FMT_FPX_83, "FPX", twentyFour, kReadsComments | kWritesComments | kReadsStamp | kWritesStamp | kGrayAt8},
    {FMT_BMP_84, "BMP", fourOr8},
    {FMT_TIF_85, "TIF", atLeast24, kMetadata | kStoresPerspective},
    {FMT_TIF_86, "TIF", atLeast24, kMetadata | kStoresPerspective},
    {FMT_TIF_87, "TIF", own, kMetadata | kStoresPerspective},
    {FMT_TIF_88, "TIF", atLeast24, kMetadata | kStoresPerspective},
    {FMT_DICOM_GRAY, "DIC", gray8Or16, kReadsComments | kGrayAt8And16 | kSignedSamples},
    {FMT_DICOM_COLOR, "DIC", eightOr24, kReadsComments | kSignedSamples},
    {FMT_BMP_91, "BMP", indexed},
    {FMT_BMP_92, "BMP", one},
    {FMT_TIF_93, "TIF", twentyFour, kMetadata | kStoresPerspective},
    {FMT_TIF_94, "TIF", twentyFour, kMetadata | kStoresPerspective},
    {FMT_TIF_95, "TIF", twentyFour, kMetadata | kStoresPerspective},
    {FMT_TIF_96, "TIF", twentyFour, kMetadata | kReadsStamp, StampKind::color},
    {FMT_TIF_97, "TIF", twentyFour, kMetadata | kReadsStamp, StampKind::color},
    {FMT_JPEG_422_98, "CMP", twentyFour, kMetadata | kReadsStamp | kWritesStamp | kDeliversWideRgb,
     StampKind::fixedSize},
    {FMT_AWD, "AWD", one},
    {FMT_JPEG_411_101, "CMP", twentyFour, kMetadata | kReadsStamp | kWritesStamp | kDeliversWideRgb,
     StampKind::fixedSize},
    {FMT_PNM, "PNM", one},
    {FMT_PNM_103, "PNM", one},
    {FMT_PNM_104, "PNM", eight, kAlwaysGray},
    {FMT_PNM_105, "PNM", eight, kAlwaysGray},
    {FMT_PNM_106, "PNM", twentyFour},
    {FMT_PNM_107, "PNM", twentyFour},
    {FMT_CUT, "CUT", eight},
    {FMT_XPM, "XPM", eightTo32},
    {FMT_XBM, "XBM", one},
    {FMT_IFF, "IFF", ownOr24},
    {FMT_IFF_112, "IFF", ownOr24},
    {FMT_XWD, "XWD"},
    {FMT_CLP, "CLP", packedOr16To32},
    {FMT_JBG, "JBG"},
    {FMT_WMF_116, "WMF", eightOr24},
    {FMT_ICA_117, "ICA", one},
    {FMT_ICA_118, "ICA", one},
    {FMT_ANI, "ANI", indexedOr24},
    {FMT_FAX, "FAX", one},
    {FMT_ITG, "ITG", one},
    {FMT_DGN, "DGN", one},
    {FMT_DWG, "DWG"},
    {FMT_DICOM_RLE_GRAY, "DIC", gray8Or16, kReadsComments | kGrayAt8And16 | kSignedSamples},
    {FMT_DICOM_RLE_COLOR, "DIC", eightOr24, kReadsComments | kSignedSamples},
    {FMT_DICOM_JPEG_GRAY, "DIC", gray8Or16, kReadsComments | kGrayAt8And16 | kSignedSamples},
    {FMT_DICOM_JPEG_COLOR, "DIC", eightOr24, kReadsComments | kSignedSamples},
    {FMT_CAL_129, "CAL", one},
    {FMT_CAL_130, "CAL", one, kStoresPerspective},
    {FMT_TIF_131, "TIF", one, kMetadata | kStoresPerspective},
    {FMT_XWD_132, "XWD", packed},
    {FMT_XWD_133, "XWD", packedOr16To32},
    {FMT_FLC_134, "FLC", eight, kReadsStamp, StampKind::indexed},
    {FMT_TIF_135, "TIF", twentyFour, kMetadata | kReadsStamp, StampKind::fixedSize},
    {FMT_DRW, "DRW", twentyFour},
    {FMT_PCL, "PCL", twentyFour},
    {FMT_CMP_138, "CMP", grayOr24, kMetadata | kReadsStamp | kStoresPerspective | kGrayAt8And16, StampKind::inMarker},
    {FMT_TIF_139, "TIF", own, kMetadata | kStoresPerspective},
    {FMT_TIF_140, "TIF", own, kMetadata | kStoresPerspective},
    {FMT_SGI, "SGI", eightOr24Or32, kGrayAt8},
    {FMT_SGI_143, "SGI", eightOr24Or32, kGrayAt8},
    {FMT_VEC, "VEC"},
    {FMT_DWF, "DWF"},
    {FMT_PDF, "PDF", own, kDocument},
    {FMT_PDF_147, "PDF", one, kDocument},
    {FMT_PDF_148, "PDF", one, kDocument},
    {FMT_PDF_149, "PDF", one, kDocument},
    {FMT_PDF_150, "PDF", grayOr24, kGrayAt8 | kDocument},
    {FMT_PDF_151, "PDF", grayOr24, kGrayAt8 | kDocument},
    {FMT_PDF_152, "PDF", grayOr24, kGrayAt8 | kDocument},
    {FMT_RAW, "RAW", own, kStoresPerspective},
    {FMT_VEC_154, "VEC"},
    {FMT_TIF_155, "TIF", own, kReadsTags | kReadsComments},
    {FMT_RAW_RGB, "BMP"},
    {FMT_RAW_RLE4, "BMP"},
    {FMT_RAW_RLE8, "BMP"},
    {FMT_RAW_BITFIELDS, "BMP"},
    {FMT_RAW_PACKBITS, "TIF"},
    {FMT_RAW_JPEG, "CMP"},
    {FMT_RAW_CCITT, "TIF"},
    {FMT_J2K_163, "J2K", grayOr24, kReadsComments | kGrayAt8And16},
    {FMT_J2K, "J2K", grayOr24, kReadsComments | kGrayAt8And16},
    {FMT_CMW, "CMW", grayOr24, kReadsComments | kGrayAt8And16},
    {FMT_TIF_166, "TIF", grayOr24, kMetadata | kStoresPerspective | kGrayAt8And16},
    {FMT_TIF_167, "TIF", grayOr24, kMetadata | kStoresPerspective | kGrayAt8And16},
    {FMT_MRC, "MRC"},
    {FMT_GBR, "GBR"},
    {FMT_WMP, "WMP", one},
    {FMT_JPEG_444_171, "CMP", grayOr24, kMetadata | kReadsStamp | kGrayAt8And16, StampKind::inMarker},
    {FMT_JPEG_411_172, "CMP", grayOr24, kMetadata | kReadsStamp | kGrayAt8And16, StampKind::inMarker},
    {FMT_JPEG_422_173, "CMP", grayOr24, kMetadata | kReadsStamp | kGrayAt8And16, StampKind::inMarker},
    {FMT_TIF_174, "TIF", sixteen, kMetadata | kStoresPerspective | kAlwaysGray},
    {FMT_TXT, "TXT", own, kDocument | kNoImageFilter},
    {FMT_TXT_203, "TXT", own, kDocument | kNoImageFilter},
    {FMT_TXT_204, "TXT", own, kDocument | kNoImageFilter},
    {FMT_TXT_205, "TXT", own, kDocument | kNoImageFilter},
    {FMT_HTM, "HTM", own, kDocument | kNoImageFilter},
    {FMT_HTM_216, "HTM", own, kDocument | kNoImageFilter},
    {FMT_HTM_217, "HTM", own, kDocument | kNoImageFilter},
    {FMT_PDF_222, "PDF"},
    {FMT_RTF, "RTF", own, kDocument},
    {FMT_RTF_227, "RTF", own, kDocument | kNoImageFilter},
    {FMT_RTF_228, "RTF", own, kDocument | kNoImageFilter},
    {FMT_WRD, "WRD", own, kDocument},
    {FMT_WRD_231, "WRD", own, kDocument},
    {FMT_WRD_232, "WRD", own, kDocument},
    {FMT_MPG, "MPG"},
    {FMT_MPG_246, "MPG"},
    {FMT_SVG, "SVG"},
    {FMT_NTF, "NTF"},
    {FMT_PTK, "PTK"},
    {FMT_SCT, "SCT"},
    {FMT_PCL_251, "PCL"},
    {FMT_AFP, "AFP"},
    {FMT_ICA_253, "ICA", one, kReadsComments},
    {FMT_ICA_254, "ICA", one, kReadsComments},
    {FMT_SHP, "SHP"},
    {FMT_SMP, "SMP"},
    {FMT_SMP_257, "SMP"},
    {FMT_SMP_258, "SMP"},
    {FMT_SMP_259, "SMP"},
    {FMT_VPG, "VPG"},
    {FMT_CMX, "CMX"},
    {FMT_TGA_262, "TGA", eightTo32},
    {FMT_KDC, "KDC"},
    {FMT_KDC_264, "KDC"},
    {FMT_KDC_265, "KDC"},
    {FMT_DCS, "DCS"},
    {FMT_PSP, "PSP"},
    {FMT_PSP_268, "PSP"},
    {FMT_TFX, "TFX"},
    {FMT_TFX_270, "TFX"},
    {FMT_TFX_271, "TFX"},
    {FMT_TFX_272, "TFX"},
    {FMT_TFX_273, "TFX"},
    {FMT_TFX_274, "TFX"},
    {FMT_TFX_275, "TFX"},
    {FMT_TFX_276, "TFX"},
    {FMT_ECW, "ECW"},
    {FMT_RAS_288, "RAS", indexedOr24Or32},
    {FMT_SVG_289, "SVG"},
    {FMT_DXF_290, "DXF"},
    {FMT_CLP_291, "CLP", eight},
    {FMT_DCR, "DCR"},
    {FMT_DICOM_J2K_GRAY, "DIC", gray8Or16, kReadsComments | kGrayAt8And16},
    {FMT_DICOM_J2K_COLOR, "DIC", eightOr24, kReadsComments},
    {FMT_FIT, "FIT", own, kGrayAt8And16},
    {FMT_CRW, "CRW"},
    {FMT_DWF_297, "DWF"},
    {FMT_CIN, "CIN"},
    {FMT_PCL_299, "PCL"},
    {FMT_EPS_300, "EPS"},
    {FMT_ITG_301, "ITG", one},
    {FMT_SFF, "SFF", one},
    {FMT_IFF_303, "IFF", ownOr24},
    {FMT_IFF_304, "IFF", ownOr24},
    {FMT_RTF_305, "RTF"},
    {FMT_SID, "SID"},
    {FMT_WMZ, "WMZ"},
    {FMT_DJV, "DJV"},
};

// Stops the build when a row is out of place, since the binary search could then miss numbers that
// exist. Equal neighbours pass this check, and lower_bound finds just the first of them, so a
// number must be used once.
static_assert(std::ranges::is_sorted(kFormats, {}, &Format::number));

// Turns a rule into a depth for this bitmap. The candidates are worked out first, and the switch
// picks among them. A 16-bit bitmap has indices 8, direct 24 and directOr16 16, so indexedOr24
// gives 24 and indexedOr16To32 gives 16.
int32_t depthBy(SaveDepth rule, const BitmapDesc& bitmap) {
  const int32_t bits = bitmap.bitsPerPixel;
  const int32_t nibbleOrByte = bits <= 4 ? 4 : 8;
  // Only 1 bit stays as it is. 2 bits go up to 4, and whatever is above 4 becomes 8, so the rules
  // that allow direct colour test for more than 8 bits before they use this.
  const int32_t indices = bits == 1 ? 1 : nibbleOrByte;
  // 48 bits go down to 24 here, while 64 go down to 32.
  const int32_t direct = bits == 32 || bits == 64 ? 32 : 24;
  const int32_t directOr16 = bits == 16 ? 16 : direct;
  switch (rule) {
    // Leaves the switch for the last return, which gives the bitmap's depth unchanged.
    case own: break;
    case one: return 1;
    case eight: return 8;
    case sixteen: return 16;
    case twentyFour: return 24;
    // Unlike indexed, this does not round up: 2 bits stay 2, and 24 become 8.
    case upTo8: return std::min(bits, 8);
    case atLeast24: return std::max(bits, 24);
    // Small depths are not rounded, so 2 stays 2. 12, 16 and 32 bits all become 24.
    case ownOr24: return bits > 8 ? 24 : bits;
    case fourOr8: return nibbleOrByte;
    case indexed: return indices;
    case indexedOr24: return bits > 8 ? 24 : indices;
    case indexedOr24Or32: return bits > 8 ? direct : indices;
    case indexedOr16To32: return bits > 8 ? directOr16 : indices;
    case packed: return bits == 2 ? 2 : indices;
    // The recursive call is reached with 8 bits or fewer, where packed keeps 2 bits and rounds the
    // rest as indexed does.
    case packedOr16To32: return bits > 8 ? directOr16 : depthBy(packed, bitmap);
    case oneOr8Or24: return bits == 1 ? 1 : depthBy(eightOr24, bitmap);
    case eightOr24: return bits > 8 ? 24 : 8;
    // The limit is 12 and not 8, so a 12-bit bitmap is written with 8 bits. 16 bits become 24, and
    // 64 become 32.
    case eightOr24Or32: return bits > 12 ? direct : 8;
    // Halving takes 48 bits to 24 and 64 to 32. Depths from 8 to 32 stay as they are, and 1 or 4
    // bits become 8.
    case eightTo32: return bits >= 48 ? bits / 2 : std::max(bits, 8);
    // Only an 8-bit bitmap can stay at 8, and only when its gray kind is above GRAY_NONE. A 1-bit
    // or a 16-bit gray bitmap gives 24, just as a colour palette does. The depth is tested first,
    // so other depths never reach imgGetGrayKind.
    case grayOr24: return bits == 8 && imgGetGrayKind(&bitmap) > GRAY_NONE ? 8 : 24;
    // Goes by the colour order and not by the depth: a 12-bit bitmap in PIXORDER_GRAY gives 16,
    // and a bitmap in another order gives 8 whatever its depth.
    case gray8Or16: return bitmap.colorOrder == PIXORDER_GRAY ? 16 : 8;
  }
  return bits;
}

}  // namespace

const Format* findFormat(int32_t number) {
  const Format* found = std::ranges::lower_bound(kFormats, number, {}, &Format::number);
  // On a miss lower_bound stops at the next higher number, or at the end for a number above the
  // last. Both tests are needed, and the end comes first because there is no row to read there.
  return found != std::end(kFormats) && found->number == number ? found : nullptr;
}

// With several bits in `trait`, any one of them is enough. findFormat cannot give null in the
// second step, since formatHas is true only for a number that has a row. The record may still be
// unbound, so it has to be acquired before an entry is called, as callFilter does.
FilterRecord* filterWith(uint32_t trait, int32_t number) {
  return formatHas(trait, number) ? &filterRecord(findFormat(number)->code) : nullptr;
}

}  // namespace fileformat

using namespace fileformat;

FilterChoice fmtRecordForFormat(int32_t format) {
  // Must come before the lookup: the row of FMT_16 names EPS and would give that one filter, while
  // the load engine answers DETECT_POSTSCRIPT by trying PDF first.
  if (format == FMT_16) return DETECT_POSTSCRIPT;
  const Format* row = findFormat(format);
  // Rows for documents only have a code too, such as "TXT", so finding a row is not enough and the
  // trait must be tested as well.
  return row && !(row->traits & kNoImageFilter) ? FilterChoice(row->code) : DETECT_NONE;
}

int32_t WINAPI fmtGetSaveBits(const BitmapDesc* bitmap, int32_t format) {
  if (!bitmap) return ERR_INVALID_PARAMETER;
  const Format* row = findFormat(format);
  // An unknown number is no error here and gives the bitmap's own depth. For a 64-bit bitmap,
  // FMT_BMP gives 32 and FMT_GIF gives 8.
  return depthBy(row ? row->depth : SaveDepth::own, *bitmap);
}

}  // namespace vexo
