#pragma once
// What the developer keys do to objects and parties besides damage: a party change and party
// resources. The party change and the setting of a party's resources are not part of this build
// yet: both are logged and do nothing else.

#include "behaviour/economy/price.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Moves the object to another party (0 to 8).
void do_obj_changeParty(_OBJECT* object, int16_t party);
// Sets the stored resources of the party's resource networks.
void do_party_setResources(int16_t party, const _PRICE& resources);

}  // namespace zq
