#pragma once
// Squads: the queries behaviour code, scripts and orders ask of a squad (main type, size, centre,
// energy sums, the join check), the formation slots and lanes of its members, start phases, the
// per-tick squad upkeep with speed matching, and the rally point check.

#include "objects/records/object.h"
#include "objects/records/objext.h"

#include <cstdint>

namespace zq {

// Events fired on a member that leaves a leader slot and on one that takes a leader slot.
inline constexpr int32_t kEventLeftLeaderSlot = 455;
inline constexpr int32_t kEventTookLeaderSlot = 456;

// Extension record flags of the formation and settle cycle.
inline constexpr uint32_t kObjExtBlocksPlacement = 1u << 28;
inline constexpr uint32_t kObjExtFormationAssigned = 1u << 29;
inline constexpr uint32_t kObjExtPlacementRequested = 1u << 30;
inline constexpr uint32_t kObjExtRecomputeRequested = 1u << 31;

// Members excluded from speed matching (start-order mode 2).
inline constexpr uint32_t kAttr4NoSpeedMatching = 1u << 17;

// Lanes per formation row, the start-phase period and the formation step's entry cap.
inline constexpr int32_t kSquadLanes = 20;
inline constexpr int32_t kStartPhasePeriodMs = 500;
inline constexpr int32_t kFormationEntryCap = 500;

// A map point in whole map units.
struct SquadPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const SquadPoint&) const = default;
};

// ---- queries (a squad of one behaves like no squad) ----

// The type of the first member whose type lacks column 102; the object's own type when all have it.
int16_t do_squad_getMainType(const _OBJECT* object);
// Value 0 of column 31 of the main type is nonzero: the squad keeps a formation with leader slots.
bool do_squad_mainTypeHasCol31(const _OBJECT* object);
int32_t do_squad_getSize(const _OBJECT* object);
// The member count without the special member.
int32_t do_squad_getSizeWithoutSpecial(const _OBJECT* object);
// Alone: column 102 of the object's type; in a squad (or when that is 0): flag bit 0 of the record.
bool do_obj_isCol102OrFlag(const _OBJECT* object);
int32_t do_squad_getEnergy(const _OBJECT* object);
int32_t do_squad_getMaxEnergy(const _OBJECT* object);
// 1 - the product of the members' energy shares; members of types without maximum energy are left out.
float do_squad_getDesolation(const _OBJECT* object);
// The share of fighting members, 0..1.
float do_squad_getFightingFactor(const _OBJECT* object);
// The target link resolves to a live record; else, for a type with column 108, the last shot is
// less than 8000 ms ago.
bool do_obj_isFighting(const _OBJECT* object);
// The group's (or the object's) last damage lies no longer back than the under-attack period.
bool do_obj_isUnderAttack(const _OBJECT* object);
// Every member takes orders, is not fighting and stands at the start of its command list.
bool do_squad_isIdle(const _OBJECT* object);
bool do_squad_anyFollowsPath(const _OBJECT* object);
// Some member is switching its operating mode and the object has lObjAttribs3 bit 31 set.
int32_t do_squad_countFlagged(_OBJECT* object);
bool do_squad_anyFlag92Bit24(const _OBJECT* object);
bool do_squad_hasGpe131(const _OBJECT* object);
// The first armed member; null when none.
_OBJECT* do_squad_firstArmed(const _OBJECT* object);
int32_t do_squad_getSupply(const _OBJECT* object);
// The formation's extents for the building grid.
int16_t do_squad_getWidth(const _OBJECT* object);
int16_t do_squad_getDepth(const _OBJECT* object);
// The length of a formation row in map units; 0 without a formation kind.
int32_t do_squad_getRowLength(const _OBJECT* object);
// The squad's centre: the formation centre for formation squads, else the mean of the members'
// lifted map points (the special member only when countSpecial is set).
SquadPoint do_squad_getCenter(const _OBJECT* object, bool countSpecial);
// The same as floats, counting every member.
void do_squad_getCenter(_OBJECT* object, float& x, float& y);
// The record's last position when set, else the centre.
SquadPoint do_squad_getRestPos(const _OBJECT* object);

// Whether the object's squad may join the other's: 2 the special member boards the other, 0 the
// whole other squad fits (count its size), 1 count members of it fit, -1 refused, -2 full. The
// out values receive the count and the number of special squads among the two.
int16_t do_squad_checkJoin(const _OBJECT* object, const _OBJECT* other, int32_t& count, int32_t& specials);

// ---- formation and movement ----

// The member's lane index (the spare word at offset 1822 of the record).
int16_t do_obj_getLane(const _OBJECT& object);
void do_obj_setLane(_OBJECT& object, int16_t lane);
// The slot target a member was last sent to (the spare words at offsets 1760 and 1762).
SquadPoint do_obj_getFormationTarget(const _OBJECT& object);
void do_obj_setFormationTarget(_OBJECT& object, SquadPoint target);

// The members' lane indices (0..19), then the member list in slot order.
void do_squad_assignLanes(_OBJECT* object);
// Member i of the object's squad (of n) gets start phase i x (500 / n) ms.
void do_squad_spreadTimes(_OBJECT* object);
// Gives every member its formation slot around the rest position; answers the extension record.
_OBJEXT* do_squad_formationStep(_OBJECT* object, bool usePathEnd = false);
// Sends a member to its formation slot.
void do_squad_moveToFormationPos(_OBJECT* member);
// The per-tick upkeep of the squad: re-forming, placement and settling after a rest.
void do_squad_upkeep(_OBJECT* object);
// The per-tick squad step of a default unit: upkeep, then every 4000 ms the rally point and speed
// matching.
void do_obj_upkeepStep(_OBJECT* object);
// Speed matching of a formation squad's members to its leader's remaining path.
void do_squad_matchSpeeds(_OBJECT* leader);
// Moves the rally point to a free position unless the rally target is alive.
void do_obj_checkRallyPoint(_OBJECT* object);

// Bits 17..19 of the group's extension flags from its special member: a type-351 member's special
// counter 0 gives the kind (1: 0x40000, 2: 0x80000, 3: 0x20000, other: none).
void do_squad_setBonusKind(_OBJECT* object);

}  // namespace zq
