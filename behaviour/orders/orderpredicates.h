#pragma once
// What the interface commands ask of two objects before they order: how one stands to the other
// for squad joining, whether a unit fits a transporter group and whether an object takes orders now.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The transporter groups a unit can enter.
inline constexpr int32_t kGroupHumanTransporter = 4;
inline constexpr int32_t kGroupCultTransporter = 715;
inline constexpr int32_t kGroupGateship = 579;

// Relations of do_obj_relationTo.
inline constexpr int32_t kRelationFull = -2;      // the other's squad has no room for the object's
inline constexpr int32_t kRelationNone = -1;
inline constexpr int32_t kRelationJoins = 0;      // the object's squad joins the other's
inline constexpr int32_t kRelationSplits = 1;     // some members split off and join the other's
inline constexpr int32_t kRelationCommander = 2;  // the object's commander joins the other's squad

// How the object stands to the other for squad joining, with the number of members that go (count)
// and the number of the two that are special (kind, 0..2). None for a missing or dead object, the
// object itself, a member of the same squad or another party; otherwise the squads' join check
// (do_squad_checkJoin): 2 the commander boards, -1 types or stances that do not go together, -2 no
// room, 1 count members split off, 0 the whole squad joins (count the other's size).
int32_t do_obj_relationTo(const _OBJECT* object, const _OBJECT* other, int32_t& count, int32_t& kind);
// Whether the object (with its whole squad) can board a transporter of the group: none of them
// off the ground (height words) or boarding (lObjAttribs3 bits 2 to 4); then the transport class of
// its type (column 355) against the group: class 1 with 4 and class 3 with 715 while column 467 is
// 0, class 2 with 579 while column 467 is not 2.
bool do_type_matchesKindCode(const _OBJECT* object, int32_t ignored, int32_t transporterGroup);
// Whether the object takes orders now: live, not frozen and not off the map.
bool do_obj_isPlayerOrderable(const _OBJECT* object);

}  // namespace zq
