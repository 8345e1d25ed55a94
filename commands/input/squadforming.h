#pragma once
// The local player's squad forming: a chosen set of objects, or what a rectangle drawn in squad
// mode holds, leaves its squads and becomes one squad led by its first object; and an own unit
// clicked with a selection joins that selection's squad.

#include "objects/records/object.h"

#include <cstdint>
#include <vector>

namespace zq {

// The given live objects leave their squads (event 538 on them and on every member of their
// squads first) and become one squad led by the first; the selection is reset to that squad.
void cui_formSquad(const std::vector<_OBJECT*>& objects);
// The objects SelectBestAlliedParty chooses in the map rectangle become one squad led by the
// first; nothing for an empty rectangle.
void cui_formSquadInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The squad of the selection's first object and the object's squad join
// (CGroupCmdUtils::joinSquad); nothing without a selection.
void cui_joinSelectedSquad(_OBJECT* object);

}  // namespace zq
