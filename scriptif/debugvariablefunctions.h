#pragma once
// The console and script functions over the numbered developer variables: dbgsetvar and dbggetvar.

namespace zq {

class CScript;

// Adds dbgsetvar(varnr, value) and dbggetvar(varnr) to the engine's commands.
bool RegisterDebugVariableFunctions(CScript& script);

}  // namespace zq
