#pragma once
// Whether a squad stands idle and may merge, and how one squad relates to another that it could
// join. Least forms until squad merging lands: idle is every member idle, not fighting and at its
// list's end; any two squads of the same type and mode may join whole.

#include "objects/object.h"

#include <cstdint>

namespace zq {

// Every member (or the object alone) is idle, not fighting and without a command list or at its
// list's last command; with lObjAttribs2 bit 8 a list holding GROUPCMD_JMP_PATROLBEGIN is busy.
bool do_squad_isIdle(_OBJECT* object);
// The relation of the other's squad to the object's: -1 and -2 refuse, 2 a special joiner, 0 and 1
// join; count and specials receive the members that would join and the special ones.
int16_t do_squad_checkJoin(_OBJECT* object, _OBJECT* other, int32_t& count, int32_t& specials);

}  // namespace zq
