#pragma once
// Who leads a squad and where a member stands in its formation: the leader tests, the leader, the
// member that takes the lead after the leader died, and a member's formation position.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// True without squad or with fewer than 2 members; otherwise whether the object is the first
// member (false for an empty list).
bool do_squad_isLeader(const _OBJECT* object);
// Whether the object stands at the leader position: true without squad or with at most 1 member;
// for a squad whose main type has column 31, whether its slot is (-1, 0) or (0, 0); otherwise
// do_squad_isLeader.
bool do_squad_isLeaderFree(const _OBJECT* object);
// The first member at the leader position (the object itself without squad); when none is, the
// first member, whose slot goes back to (0, 0). Null for an empty member list.
_OBJECT* do_squad_getLeader(_OBJECT* object);
// The member (the object alone without squad) whose slot is nearest to (0, 0); the first in squad
// order on a tie. Killed members still waiting for the sweep are passed over. The caller moves the
// answer into the leader slot.
_OBJECT* do_squad_pickNewLeader(_OBJECT* object);
// The map point of the object's formation slot around the centre (cx, cy): without squad the
// centre snapped to 16 units; for a squad the object is no member of, x and y stay as given.
void do_squad_getFormationPos(_OBJECT* object, int32_t cx, int32_t cy, int32_t& x, int32_t& y);

}  // namespace zq
