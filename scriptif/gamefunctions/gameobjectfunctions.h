#pragma once
// The script functions over placed objects that this build has: game::addObject in its least form
// (one object of a type for a party at a point, on or off the map), so that scripts can reach
// objects before the full set of object functions lands.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of an object function by its script name; null for other names.
ScriptCommandCallback GameObjectFunction(const char* name);

}  // namespace zq
