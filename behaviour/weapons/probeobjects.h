#pragma once
// Probe objects: invisible objects that a computer player plants on the map to gather the threat of
// the armed units whose target search meets them, and the attack evaluation that reads them.

#include "objects/records/object.h"

#include <cstdint>
#include <span>

namespace zq {

// The threat table of a probe: twenty floats from the move target on (offset 228). Groups of three
// buckets (damage kind 0, kinds 2 and 3, kind 1): ground plain, ground column 470, ground column
// 474, air plain, air column 470, air column 474; then the kind-3 sum and the kind-2 sum.
inline constexpr int32_t kThreatValues = 20;
inline constexpr int32_t kThreatKind3Sum = 18;
inline constexpr int32_t kThreatKind2Sum = 19;
enum class ThreatVariant : int32_t { Plain = 0, Col470 = 1, Col474 = 2 };
// The index of a group's bucket: kind 0 -> 0, kinds 2 and 3 -> 1, kind 1 -> 2; -1 for other kinds.
int32_t threatIndex(bool air, ThreatVariant variant, int32_t kind);
float probeThreat(const _OBJECT& probe, int32_t index);
void setProbeThreat(_OBJECT& probe, int32_t index, float value);

// A threat probe: filed in the probe grid (lObjAttribs4 bit 23 alone also marks the route
// planner's probes, which are not).
bool isThreatProbe(const _OBJECT* object);

// Creates a probe of the type for the party at (x, y) with the operating mode; null off the map or
// when no record is free. It is filed only in the probe grid, cannot be damaged or selected and
// carries no weapon; its threat table starts at zero.
_OBJECT* do_probe_create(int32_t x, int32_t y, int16_t type, int16_t party, int16_t mode);
// Registers the armed unit's weapon in the probe once (reference vector 0, not mirrored).
void do_probe_addThreat(_OBJECT* probe, _OBJECT* unit);
// The damage per second a unit of the type would receive at the probe, flying or not.
float do_probe_getDamageReceived(const _OBJECT* probe, int32_t type, bool flying);

struct ProbeValue {
    int32_t value = 0;
    int32_t targetType = 0;
    int32_t targetKey = 0;
    bool operator==(const ProbeValue&) const = default;
};
inline constexpr int32_t kProbeUnreachable = -10000;
// How good an attack by the object's squad from the probe's place would be, against the best of
// the targets (null entries are skipped); speed 0 takes the fixed travel time 20000. With debug the
// figures are shown as floating text at the probe.
ProbeValue do_probe_calcValue(_OBJECT* object, const _OBJECT* probe, int32_t mode, float speed,
                              std::span<_OBJECT* const> targets, float involatility, float pushDx, float pushDy,
                              bool debug);

// The types that fly: 321, 350, 352, 472, 579; 709 and 715 in mode 1.
bool do_type_isFlying(int32_t type, int32_t mode);
// The suicide damage of a squad of n of the type in mode 1 (types 348, 472, 714: column 346 x n;
// 848: its maximum energy over value 1 of row 850's column 128, 0 when that is 0 or missing).
float do_type_getSquadSuicideDps(int32_t mode, int32_t type, int32_t members);

}  // namespace zq
