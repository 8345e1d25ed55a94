#pragma once
// What the developer keys do to objects and parties besides damage: a party change and party
// resources. Party changes and resource networks are not part of this build yet: actions are logged.

#include "behaviour/economy/price.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Moves the object to another party (0 to 8).
void do_obj_changeParty(_OBJECT* object, int16_t party);
// Sets the stored resources of the party's resource networks.
void do_party_setResources(int16_t party, const _PRICE& resources);

}  // namespace zq
