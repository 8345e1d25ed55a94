#pragma once
// The console and script functions over the numbered developer variables (dbgsetvar, dbggetvar)
// and the line-of-fire test points (dbgCslSetTestPoint).

#include "zqscript_lib/script.h"

#include <initializer_list>

namespace zq {

// The callback of dbgsetvar(varnr, value), dbggetvar(varnr) or dbgCslSetTestPoint(point, x, y) by
// name; null for other names.
ScriptCommandCallback DebugVariableFunction(const char* name);

// The prologue of a debug command: like every command's (scriptCommandPrologue), except that the
// help request stores the help text and answers false, so the command listing shows such
// commands without help.
int debugCommandPrologue(const char* help, std::initializer_list<const char*> typeLists, CScript* script,
                         CScriptLine* call, int16_t op);

}  // namespace zq
