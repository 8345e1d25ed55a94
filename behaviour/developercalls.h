#pragma once
// What the developer keys do to objects and parties: damage with the destroyed check, a party
// change and party resources. Damage, party changes and resource networks are not part of this
// build yet: the maximum energy is read from the record, actions are logged.

#include "behaviour/price.h"
#include "objects/object.h"

#include <cstdint>

namespace zq {

float do_obj_getMaxEnergy(const _OBJECT* object);
void do_obj_applyDamage(_OBJECT* object, float amount);
// Destroys the object when its energy is used up.
void do_obj_checkDestroyed(_OBJECT* object);
// Moves the object to another party (0 to 8).
void do_obj_changeParty(_OBJECT* object, int16_t party);
// Sets the stored resources of the party's resource networks.
void do_party_setResources(int16_t party, const _PRICE& resources);

}  // namespace zq
