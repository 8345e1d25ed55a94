#pragma once
// Party supply, bound supply and power supply, and the party change of an object, which moves its
// supply, its sector-grid entry, its resource-network membership and its complex's tint along.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Add delta to the party's supply, bound supply or power supply (party 0..8, else nothing); on the
// host a nonzero delta sends the new value (41, 42, 45).
void do_party_setSupply(int32_t party, int32_t delta);
void do_party_setSupplyBound(int32_t party, int32_t delta);
void do_party_addPowerSupply(int32_t party, int32_t delta);

// Moves the object to another party (0..8, else nothing) with everything that depends on it; with
// alsoDisguise the disguise party follows. The same party only copies the disguise party. With
// mirror the host sends 269 sub-code 1 (2 with alsoDisguise); the client's receiver passes false.
void do_obj_setParty(_OBJECT* object, int32_t party, bool alsoDisguise, bool mirror = true);

}  // namespace zq
