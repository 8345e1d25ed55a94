#pragma once
// The effect ends and periodic effects of GPE keys that belong to the behaviour code (key 4's end
// is do_obj_setFlag92Bit26 off, behaviour/objectflags.h). Until their owners are built: key 4's
// periodic effect does nothing, and key 128's party return does nothing.

#include "objects/object.h"

#include <cstdint>

namespace zq {

// Key 3: the behaviour switch of this effect goes off.
void do_obj_gpeSwitchOff(_OBJECT* object);
// The periodic effect of a key.
void do_obj_gpePeriodic(_OBJECT* object, uint8_t key, int32_t value);
// Key 128: the group returns to the party in bits 24..27 of the value.
void do_squad_returnParty(_OBJECT* object, int32_t value);

}  // namespace zq
