#pragma once
// What the developer keys do to objects and parties besides damage: a party change and party
// resources. Each call is logged (its name and arguments) before it acts.

#include "behaviour/economy/price.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Moves the object and its disguise to another party (0 to 8; anything else is logged and does
// nothing). A client only logs.
void do_obj_changeParty(_OBJECT* object, int16_t party);
// The party's first resource network gets the resources as its stock (party 0 to 8, else logged
// and nothing); nothing for a party without a network. A client only logs.
void do_party_setResources(int16_t party, const _PRICE& resources);

}  // namespace zq
