#pragma once
// The console and script functions over the numbered developer variables (dbgsetvar, dbggetvar)
// and the line-of-fire test points (dbgCslSetTestPoint).

#include "zqscript_lib/script.h"

namespace zq {

// The callback of dbgsetvar(varnr, value), dbggetvar(varnr) or dbgCslSetTestPoint(point, x, y) by
// name; null for other names.
ScriptCommandCallback DebugVariableFunction(const char* name);

}  // namespace zq
