// The parameter tree: named attributes in one cluster for each kind of marker segment, tile, component and instance.
// A value that a cluster lacks comes from its tile, then from its component in the main header, then from that header.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "j2k/geometry.h"

namespace vexo::j2k {

inline constexpr int kMainHeader = -1;
inline constexpr int kAllComponents = -1;

enum AttributeFlags : uint8_t {
  kManyRecords = 1,  // one for each component, band, resolution, progression change or tile-part
  kLastRecordRepeats = 2,
  kNotPerComponent = 4,
};

struct AttributeDefinition {
  std::string_view name;
  std::string_view pattern;  // a letter for each field: N an integer, Z a flag, X a float
  int flags = 0;
};

struct ParamKind {
  std::string_view name;
  bool perTile = false;
  bool perComponent = false;
  bool multiInstance = false;
  std::span<const AttributeDefinition> attributes;
};

// "SIZ", "COD", "QCD", "RGN", "POC", "ORG", "CRG" and "TLM": the order of their segments in a header.
std::span<const ParamKind> paramKinds();

// The bits of an integer, a flag or a float, once it has been set.
using J2kParamValue = std::optional<uint32_t>;

struct J2kParamAttribute {
  const AttributeDefinition* definition = nullptr;
  std::vector<J2kParamValue> values;  // record by record
  bool derived = false;               // finalisation filled it in
  bool keep = false;                  // a reset leaves it alone
};

class J2kParamTree;

struct J2kParamCluster {
  J2kParamTree* tree = nullptr;
  const ParamKind* kind = nullptr;
  int tile = kMainHeader;
  int component = kAllComponents;
  int instance = 0;
  std::vector<J2kParamAttribute> attributes;  // those that hold records
  bool untouched = true;                      // nothing was ever stored
  bool modified = false;                      // a store changed it, or a cluster that it heads
  bool emitted = false;                       // its segment has been sized, written or read
};

// Begins as a lone "SIZ" cluster. A cluster stays where it is until it is destroyed.
class J2kParamTree {
 public:
  using Key = std::tuple<const ParamKind*, int, int, int>;  // kind, tile, component, instance

  J2kParamTree();
  J2kParamTree(const J2kParamTree&) = delete;
  J2kParamTree& operator=(const J2kParamTree&) = delete;

  J2kParamCluster& root() { return clusters.begin()->second; }
  const J2kParamCluster& root() const { return clusters.begin()->second; }

  // In this order every cluster follows those that it inherits from.
  std::map<Key, J2kParamCluster> clusters;
};

// Adds the kind's cluster for that tile and component or, when it has one, its next instance.
J2kParamCluster& j2kParamLinkCluster(J2kParamTree& tree, std::string_view kind, int tile, int component);

// Adds what is missing of the clusters of the main header or of a tile. Most tiles only inherit, so a tile gets its
// clusters when they are first wanted, and a large grid costs nothing.
void j2kParamLinkHeader(J2kParamTree& tree, int tile);

// The first instance, which is linked with the rest of its header when it is missing.
J2kParamCluster& j2kParamClusterOf(J2kParamTree& tree, std::string_view kind, int tile = kMainHeader,
                                   int component = kAllComponents);

// Null for the main header, which holds one "POC" only.
J2kParamCluster* j2kParamNewPocInstance(const J2kParamCluster& cluster);

// The same for a "POC" cluster, and null for any other.
J2kParamCluster* j2kParamNextPocInstance(const J2kParamCluster& cluster);

// Removes the clusters of a tile.
void j2kParamDestroy(J2kParamTree& tree, int tile);

// These give null for a cluster that is not linked.
J2kParamCluster* j2kParamFindInstance(J2kParamTree& tree, std::string_view kind, int tile, int component,
                                      int instance = 0);
J2kParamCluster* j2kParamFindCluster(J2kParamTree& tree, std::string_view kind);
J2kParamCluster* j2kParamClusterAt(J2kParamTree& tree, int nthKind);

// The clusters of one kind in one header, in the order of their segments.
std::vector<J2kParamCluster*> j2kParamHeaderClusters(J2kParamTree& tree, const ParamKind& kind, int tile);

// How many components have a cluster of this kind in this header.
int j2kParamComponentCount(const J2kParamCluster& cluster);

bool j2kParamTreeModified(const J2kParamTree& tree);
void j2kParamClearMarks(J2kParamTree& tree);

struct Lookup {
  bool inherit = true;
  bool extrapolate = true;
  bool includeDerived = true;
};

inline constexpr Lookup kOwnValue{false, true, true};
inline constexpr Lookup kOwnRecord{false, false, true};
inline constexpr Lookup kGivenValue{true, true, false};

// An attribute that holds any record hides all the inherited ones. A name or a field that the kind lacks is never found
// and never stored.
std::optional<int32_t> j2kParamGetInt(const J2kParamCluster& cluster, std::string_view name, int record = 0,
                                      int field = 0, Lookup lookup = {});
std::optional<bool> j2kParamGetFlag(const J2kParamCluster& cluster, std::string_view name, int record = 0,
                                    int field = 0, Lookup lookup = {});
std::optional<float> j2kParamGetFloat(const J2kParamCluster& cluster, std::string_view name, int record = 0,
                                      int field = 0, Lookup lookup = {});
std::optional<Pair> j2kParamGetPair(const J2kParamCluster& cluster, std::string_view name, int record = 0,
                                    Lookup lookup = {});

void j2kParamSetInt(J2kParamCluster& cluster, std::string_view name, int record, int field, int32_t value);
void j2kParamSetFlag(J2kParamCluster& cluster, std::string_view name, int record, int field, bool value);
void j2kParamSetFloat(J2kParamCluster& cluster, std::string_view name, int record, int field, float value);
void j2kParamSetPair(J2kParamCluster& cluster, std::string_view name, int record, Pair value);

// How many records from the first on have their first field. The lookup's extrapolation is ignored.
int j2kParamCountRecords(const J2kParamCluster& cluster, std::string_view name, Lookup lookup);

// Whether the value that a lookup with inheritance, extrapolation and derived values finds is this one.
bool j2kParamEqualsInt(const J2kParamCluster& cluster, std::string_view name, int record, int field, int32_t value);
bool j2kParamEqualsFlag(const J2kParamCluster& cluster, std::string_view name, int record, int field, bool value);
bool j2kParamEqualsFloat(const J2kParamCluster& cluster, std::string_view name, int record, int field, float value);

// These mark an attribute that holds records, and do nothing to one that holds none.
void j2kParamMarkDerived(J2kParamCluster& cluster, std::string_view name);
void j2kParamMarkKeep(J2kParamCluster& cluster, std::string_view name);

// Empties the attribute here and in the instances, components and tiles that this cluster heads, but where it is kept.
void j2kParamReset(J2kParamCluster& cluster, std::string_view name);

}  // namespace vexo::j2k
