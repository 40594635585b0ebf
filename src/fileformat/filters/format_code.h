// The three-letter codes that name the format filters.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace vexo {

// A code's place in this list is its filter's index.
inline constexpr std::string_view kFormatCodes =
    "FAX,CMP,TIF,TGA,BMP,PCX,CAL,GIF,PNG,WMF,EPS,PSD,MAC,IMG,MSP,WPG,RAS,PCT,WFX,ICA,PCD,VMA,VMB,AVI,FPX,DIC,AWD,PNM,"
    "CUT,XPM,XBM,IFF,XWD,CLP,DXF,JBG,ANI,ITG,MPG,FLC,CGM,DRW,PLT,DGN,RTF,HTM,SGI,VEC,TXT,DWG,DWF,PDF,WRD,RAW,SVG,J2K,"
    "MRC,GBR,NTF,CMW,WMP,PTK,SCT,PCL,AFP,SHP,SMP,VPG,CMX,KDC,DCS,PSP,TFX,ECW,DCR,FIT,CRW,CIN,SFF,SID,WMZ,DJV,";

inline constexpr uint32_t kCodeLength = 3;
inline constexpr uint32_t kCodeStep = kCodeLength + 1;  // with its separator
inline constexpr uint32_t kFilterCount = kFormatCodes.size() / kCodeStep;

constexpr std::optional<uint32_t> indexOfCode(std::string_view code) {
  for (uint32_t index = 0; index < kFilterCount; ++index) {
    if (kFormatCodes.substr(index * kCodeStep, kCodeLength) == code) return index;
  }
  return std::nullopt;
}

// A code that is written in the source. In a table, one that the list lacks does not compile.
struct FormatCode {
  constexpr FormatCode(const char (&code)[kCodeStep]) : index(indexOfCode(code).value_or(kFilterCount)) {
    if (index == kFilterCount) std::abort();
  }

  uint32_t index;
};

}  // namespace vexo
