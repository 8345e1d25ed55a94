#pragma once
// The debug and math script functions: debug, debugCheck, debugSetObject, the dbgAdd...Object
// shapes, dbgSetDirections, rand, min, max, sqrt, circularXY, math::sin, math::cos, math::angle,
// math::distance and transfunc::get.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of one of these functions by name; null for other names.
ScriptCommandCallback DebugDrawFunction(const char* name);

}  // namespace zq
