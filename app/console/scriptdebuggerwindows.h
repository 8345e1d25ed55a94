#pragma once
// The script debugger of the game script and its five windows (code, threads, files, stack,
// expression): made when the game script starts, gone when it is reset. The console window lives
// apart from them and is linked to the debugger while there is one.

namespace zq {

class CScriptDebugger;

// Destroys any debugger first, then makes one for the game script (no run-to line, no
// breakpoint), its five windows in their slots (hidden unless the debugger view shows the active
// one), links it to the console window and makes it the game script's debugger.
void CreateScriptDebugger();
// Detaches the debugger from the game script, destroys the five windows and empties their slots,
// and unlinks the console window. Nothing without a debugger.
void DestroyScriptDebugger();
// The game script's debugger; null while there is none.
CScriptDebugger* CurrentScriptDebugger();

}  // namespace zq
