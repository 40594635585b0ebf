#include <algorithm>
#include <array>

#include "j2k/params/segments.h"
#include "j2k/params/values.h"
#include "platform/bytes.h"

namespace vexo::j2k {
namespace {

int j2kReadBigEndian(ByteReader& fields, int bytes) { return bytes == 1 ? fields.byte() : fields.big<uint16_t>(); }

// The segment of a component's cluster begins with that component's index.
bool addresses(const J2kParamCluster& cluster, ByteReader& fields) {
  return j2kReadBigEndian(fields, componentIndexBytes(*cluster.tree)) == cluster.component && !fields.failed();
}

bool j2kReadSiz(J2kParamCluster& siz, ByteReader& fields) {
  if (fields.big<uint16_t>() > kUnrestricted) return false;
  j2kParamSetInt(siz, "Rsiz", 0, 0, kUnrestricted);
  for (const std::string_view name : {"XYsiz", "XYOsiz", "XYTsiz", "XYTOsiz"}) {
    const auto horizontal = fields.big<int32_t>(), vertical = fields.big<int32_t>();
    if (horizontal < 0 || vertical < 0) return false;
    j2kParamSetPair(siz, name, 0, {vertical, horizontal});
  }
  const int components = fields.big<uint16_t>();
  j2kParamSetInt(siz, "Csiz", 0, 0, components);
  for (int c = 0; c < components && !fields.failed(); ++c) {
    const int depth = fields.byte(), horizontal = fields.byte(), vertical = fields.byte();
    j2kParamSetFlag(siz, "Ssiz_signe", c, 0, (depth & kSsizSigned) != 0);
    j2kParamSetInt(siz, "Ssiz_value", c, 0, (depth & ~kSsizSigned) + 1);
    j2kParamSetPair(siz, "XYRsiz", c, {vertical, horizontal});
  }
  return imageFormatOf(siz).has_value();
}

bool readComponentStyle(J2kParamCluster& cod, ByteReader& fields, bool precinctsGiven) {
  constexpr int kMaxBlockExponent = 8, kPrecinctWidthMask = 15;
  const int levels = fields.byte(), width = fields.byte(), height = fields.byte();
  const int blockStyle = fields.byte(), kernel = fields.byte();
  if (std::max(width, height) > kMaxBlockExponent || kernel > kKernel53) return false;
  j2kParamSetFlag(cod, "Scod_Precincts", 0, 0, precinctsGiven);
  j2kParamSetInt(cod, "SPcod_DecompLevels", 0, 0, levels);
  j2kParamSetPair(cod, "SPcod_XYBlock", 0, {kMinBlockSide << height, kMinBlockSide << width});
  j2kParamSetInt(cod, "SPcod_ACModes", 0, 0, blockStyle);
  j2kParamSetFlag(cod, "Srev", 0, 0, kernel == kKernel53);
  j2kParamSetInt(cod, "SPcod_Wavelet", 0, 0, kernel);
  for (int r = 0; precinctsGiven && r <= levels; ++r) {
    const int exponents = fields.byte();
    j2kParamSetPair(cod, "SPcod_Precincts", levels - r,
                    {1 << (exponents >> kPrecinctHeightShift), 1 << (exponents & kPrecinctWidthMask)});
  }
  return componentStyleOf(cod).has_value();
}

// The anchor bits, like the irreversible 5/3 kernel, belong to the extensions of T.801 and are refused.
bool j2kReadCod(J2kParamCluster& cod, ByteReader& fields) {
  const bool forAll = cod.component == kAllComponents;
  if (!forAll && !addresses(cod, fields)) return false;
  const int flags = fields.byte();
  if (flags & ~(forAll ? kScodPrecincts | kScodSop | kScodEph : kScodPrecincts)) return false;
  if (forAll) {
    j2kParamSetFlag(cod, "Scod_SOP", 0, 0, (flags & kScodSop) != 0);
    j2kParamSetFlag(cod, "Scod_EPH", 0, 0, (flags & kScodEph) != 0);
    j2kParamSetPair(cod, "Scod_ALB", 0, {0, 0});
    j2kParamSetInt(cod, "SGcod_Porder", 0, 0, fields.byte());
    j2kParamSetInt(cod, "SGcod_Layers", 0, 0, fields.big<uint16_t>());
    j2kParamSetInt(cod, "SGcod_ColorTrans", 0, 0, fields.byte());
    if (!tileStyleOf(cod)) return false;
  }
  return readComponentStyle(cod, fields, (flags & kScodPrecincts) != 0);
}

bool j2kReadQcd(J2kParamCluster& qcd, ByteReader& fields) {
  if (qcd.component != kAllComponents && !addresses(qcd, fields)) return false;
  const int guardAndStyle = fields.byte(), style = guardAndStyle % (1 << kGuardBitsShift);
  if (style > kExpoundedSteps) return false;
  j2kParamSetInt(qcd, "Sqcd_G", 0, 0, guardAndStyle >> kGuardBitsShift);
  if (style != kNoQuantisation) j2kParamSetFlag(qcd, "Sqcd_D", 0, 0, style == kDerivedSteps);

  const size_t bandBytes = style == kNoQuantisation ? 1 : 2;
  int bands = 0;
  for (; fields.remaining() >= bandBytes && bands < bandCount(kMaxLevels); ++bands) {
    if (style == kNoQuantisation) {
      j2kParamSetInt(qcd, "Sqcd_R", bands, 0, fields.byte() >> kExponentShift);
    } else {
      constexpr int kOne = 1 << QuantisationStep::kMantissaBits;
      const int packed = fields.big<uint16_t>();
      j2kParamSetFloat(qcd, "Sqcd_S", bands, 0, QuantisationStep{packed / kOne, packed % kOne}.size());
    }
  }
  return bands > 0;
}

bool j2kReadRgn(J2kParamCluster& rgn, ByteReader& fields) {
  if (!addresses(rgn, fields) || fields.byte() != 0) return false;
  j2kParamSetInt(rgn, "Srgn_Shift", 0, 0, fields.byte());
  return true;
}

bool j2kReadPoc(J2kParamCluster& poc, ByteReader& fields) {
  const int indexBytes = componentIndexBytes(*poc.tree);
  int record = 0;
  do {
    ProgressionChange change{fields.byte(), j2kReadBigEndian(fields, indexBytes), fields.big<uint16_t>(),
                             fields.byte(), j2kReadBigEndian(fields, indexBytes), fields.byte()};
    if (fields.failed() || change.order > kCPRL) return false;
    if (indexBytes == 1 && change.componentEnd == 0) change.componentEnd = UINT8_MAX + 1;
    setProgressionChange(poc, record++, change);
  } while (!fields.atEnd());
  return true;
}

bool j2kReadCrg(J2kParamCluster& crg, ByteReader& fields) {
  const int components = j2kParamGetInt(crg.tree->root(), "Csiz").value_or(0);
  for (int c = 0; c < components && !fields.failed(); ++c) {
    for (const int field : {1, 0}) {
      j2kParamSetFloat(crg, "SRG_O", c, field, static_cast<float>(fields.big<uint16_t>()) / kRegistrationUnit);
    }
  }
  return true;
}

struct SegmentReader {
  Marker marker;
  std::string_view kind;
  bool ofOneComponent;
  bool (*read)(J2kParamCluster&, ByteReader&);
};

constexpr SegmentReader kReaders[] = {
    {kSiz, "SIZ", false, j2kReadSiz}, {kCod, "COD", false, j2kReadCod}, {kCoc, "COD", true, j2kReadCod},
    {kQcd, "QCD", false, j2kReadQcd}, {kQcc, "QCD", true, j2kReadQcd},  {kRgn, "RGN", true, j2kReadRgn},
    {kPoc, "POC", false, j2kReadPoc}, {kCrg, "CRG", false, j2kReadCrg},
};

const SegmentReader* readerOf(uint16_t marker) {
  const auto* found = std::find_if(std::begin(kReaders), std::end(kReaders),
                                   [&](const SegmentReader& reader) { return reader.marker == marker; });
  return found == std::end(kReaders) ? nullptr : found;
}

bool j2kReadClusterSegment(J2kParamCluster& cluster, const SegmentReader& reader, ByteReader fields) {
  if (cluster.emitted || (cluster.component != kAllComponents) != reader.ofOneComponent) return false;
  return reader.read(cluster, fields) && !fields.failed() && fields.atEnd();
}

}  // namespace

bool j2kIsParamMarker(uint16_t marker) { return readerOf(marker) != nullptr; }

bool j2kParamReadSegment(J2kParamTree& tree, uint16_t marker, std::span<const uint8_t> fields, int tile, int tilePart) {
  const SegmentReader* reader = readerOf(marker);
  if (!reader || (tilePart != 0 && marker != kPoc)) return false;
  const ParamKind& kind = *j2kParamClusterOf(tree, reader->kind).kind;
  if (kind.perTile) j2kParamClusterOf(tree, kind.name, tile);

  for (J2kParamCluster* cluster : j2kParamHeaderClusters(tree, kind, tile)) {
    if (!j2kReadClusterSegment(*cluster, *reader, ByteReader(fields))) continue;
    cluster->emitted = true;
    if (kind.multiInstance) j2kParamNewPocInstance(*cluster);
    return true;
  }
  return false;
}

}  // namespace vexo::j2k
