#pragma once
// game::addObject: sCnt objects of a type for a party around a map point, scattered, one squad
// led by the first, its formation laid out at once unless asked not to (the other object
// functions are in the function tables of their own files).

#include "zqscript_lib/script.h"

namespace zq {

// The callback of an object function by its script name; null for other names.
ScriptCommandCallback GameObjectFunction(const char* name);

}  // namespace zq
