// Transfer syntaxes, and the encoding and compression that each stands for.
#pragma once

#include <cstdint>
#include <string_view>

namespace vexo {

// Compression kinds
inline constexpr uint32_t DCM_COMPRESSION_NONE = 0;
inline constexpr uint32_t DCM_COMPRESSION_RLE = 1;
inline constexpr uint32_t DCM_COMPRESSION_JPEG_LOSSLESS = 2;
inline constexpr uint32_t DCM_COMPRESSION_JPEG = 3;
inline constexpr uint32_t DCM_COMPRESSION_JPEG_LS_LOSSLESS = 4;
inline constexpr uint32_t DCM_COMPRESSION_JPEG_LS = 5;
inline constexpr uint32_t DCM_COMPRESSION_J2K_LOSSLESS = 6;
inline constexpr uint32_t DCM_COMPRESSION_J2K = 7;
inline constexpr uint32_t DCM_COMPRESSION_OTHER = 8;  // a syntax that the library cannot code: video, a later codec

inline constexpr char UID_IMPLICIT_LITTLE_ENDIAN[] = "1.2.840.10008.1.2";
inline constexpr char UID_PAPYRUS_IMPLICIT_LITTLE_ENDIAN[] = "1.2.840.10008.1.20";
inline constexpr char UID_EXPLICIT_LITTLE_ENDIAN[] = "1.2.840.10008.1.2.1";
inline constexpr char UID_EXPLICIT_BIG_ENDIAN[] = "1.2.840.10008.1.2.2";
inline constexpr char UID_DEFLATED_EXPLICIT_LITTLE_ENDIAN[] = "1.2.840.10008.1.2.1.99";
inline constexpr char UID_RLE_LOSSLESS[] = "1.2.840.10008.1.2.5";
inline constexpr char UID_JPEG_BASELINE[] = "1.2.840.10008.1.2.4.50";
inline constexpr char UID_JPEG_EXTENDED[] = "1.2.840.10008.1.2.4.51";
inline constexpr char UID_JPEG_LOSSLESS[] = "1.2.840.10008.1.2.4.57";
inline constexpr char UID_JPEG_LOSSLESS_FIRST_ORDER[] = "1.2.840.10008.1.2.4.70";
inline constexpr char UID_JPEG_LS_LOSSLESS[] = "1.2.840.10008.1.2.4.80";
inline constexpr char UID_JPEG_LS[] = "1.2.840.10008.1.2.4.81";
inline constexpr char UID_J2K_LOSSLESS[] = "1.2.840.10008.1.2.4.90";
inline constexpr char UID_J2K[] = "1.2.840.10008.1.2.4.91";
// A maker's own: implicit VR little endian, with Pixel Data of words in big-endian order.
inline constexpr char UID_PRIVATE_IMPLICIT_BIG_PIXEL_DATA[] = "1.2.840.113619.5.2";

struct TransferSyntax {
  uint16_t flags;  // the byte order and VR bits
  uint32_t kind;
  bool known = true;                // false for a UID outside the standard's root that no row here names
  bool bigEndianPixelData = false;  // for OW Pixel Data in a little-endian data set
};

// Every syntax of the standard but the implicit and the big-endian ones encodes its data set in explicit VR little
// endian (DICOM Part 5 section 10), so an unknown UID is taken for that, with DCM_COMPRESSION_OTHER; one that lies
// outside the standard's root is not known, as its maker may have chosen implicit VR. Deflated counts as uncompressed,
// as its data set is that once inflated. No UID at all is implicit VR little endian.
TransferSyntax transferSyntaxOf(std::string_view uid);

// The flags matter only without compression. Null for an unknown kind.
const char* transferSyntaxUid(uint32_t flags, uint32_t kind);

}  // namespace vexo
