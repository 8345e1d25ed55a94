#pragma once
// Lines of script text run in the context of another script's running thread: a temporary engine
// is cleared, linked to the thread, given the text as its only code part "<direct>" and compiled.
// Script texts are always compiled as code, never used as a format.

#include <memory>
#include <vector>

namespace zq {

class CScript;
class CScriptThread;

// The name of the code part of a direct text.
inline constexpr const char* kDirectCodePart = "<direct>";

// Links the script to a thread of its parent script (the parent's classes become reachable) and
// makes the current script thread its caller; a null thread unlinks it.
void SetScriptParent(CScriptThread* parentThread, CScript& script);

// Clears the script, links it to the thread and compiles the text; on a compile failure logs
// "%s\n" with the script's error text and answers false.
bool CompileDirectScript(CScript& script, CScriptThread* parentThread, const char* text);

// Runs a compiled script to its end; a run failure logs the error text and answers false.
bool RunDirectScript(CScript& script);

// Scripts started by key bindings and the game's script functions: each runs from the next
// in-game frame on and is deleted when it ends.
extern std::vector<std::unique_ptr<CScript>> g_runningScripts;

}  // namespace zq
