#pragma once
// The script functions that campaign flow and combat planning read: the current sub-mission and
// the results and parameters sub-missions pass on, type properties of units (price, parent
// factory, units built at once, supply points), weapon figures, the weapon setters that tools
// call and the least tile transparency.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of such a function by its script name; null for other names.
ScriptCommandCallback UnitTypeFunction(const char* name);

}  // namespace zq
