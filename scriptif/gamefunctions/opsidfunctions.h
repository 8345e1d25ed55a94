#pragma once
// The script functions over the level's placed objects and triggers: the placed-object table read
// by opsid (position, type, party, value, direction, parent and children), the shape object at a
// point, and the triggers that scripts create, fire and test.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of an opsid or trigger function by its script name; null for other names.
ScriptCommandCallback OpsIdFunction(const char* name);

}  // namespace zq
