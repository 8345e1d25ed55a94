#pragma once
// The console and script functions over the numbered developer variables: dbgsetvar and dbggetvar.

#include "zqscript_lib/script.h"

namespace zq {

// The callback of dbgsetvar(varnr, value) or dbggetvar(varnr) by name; null for other names.
ScriptCommandCallback DebugVariableFunction(const char* name);

}  // namespace zq
