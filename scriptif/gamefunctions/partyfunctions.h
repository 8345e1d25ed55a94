#pragma once
// The script functions over the parties: race, relations, taking part, building restrictions,
// free units, the units and upgrades a party may build, supply points, resources, colours, silo
// rockets, the damage and warning switches, and the ghost buildings shown to every player.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of a party function by its script name; null for other names.
ScriptCommandCallback PartyFunction(const char* name);

}  // namespace zq
