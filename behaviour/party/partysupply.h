#pragma once
// Party supply and party change of an object. So far the supply is a counter on the party
// record and a party change only rewrites the party word; the party economy fills in the rest.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Adds delta to the party's supply (bound: its bound supply); nothing outside 1..8.
void changePartySupply(int32_t party, int32_t delta, bool bound);

// Moves the object to another party.
void do_obj_setParty(_OBJECT* object, int32_t party, int32_t mirror);

}  // namespace zq
