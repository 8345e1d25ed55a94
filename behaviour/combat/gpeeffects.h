#pragma once
// The effect ends and periodic effects of GPE keys that belong to the behaviour code (key 4's end
// is do_obj_setFlag92Bit26 off, behaviour/state/objectflags.h).

#include "objects/records/gpetable.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Key 3 (a snare's hold on a caught building) ends: the building's cut-off (lObjAttribs4 bit 29,
// do_obj_setFlag92Bit29) goes off, with event 449 and its return to the resource networks.
void do_obj_gpeSwitchOff(_OBJECT* object);
// The periodic effect of the entry's key.
void do_obj_gpePeriodic(_OBJECT* object, _GPEENTRY& entry);
// Key 4's period: hits the object with the entry's value times its defence against kind 3, then
// lets the value decay by the settings factor.
void do_obj_tickTimedStateEntry(_GPEENTRY& entry, _OBJECT* object);
// Key 128 (a conversion) ends: for the group's leader the group is unlocked and every member
// returns to the party in bits 24..27 of the value, losing the captured bits 30 and 31 of
// lObjAttribs4 (the host sends 530 for each). A client waits for the host.
void do_squad_returnParty(_OBJECT* object, int32_t value);

}  // namespace zq
