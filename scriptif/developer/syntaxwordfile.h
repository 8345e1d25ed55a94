#pragma once
// The syntax word file of the script language for a programmer's text editor.

namespace zq {

class CScript;

// Writes the file (replacing an existing one): the language's comment, string, delimiter and
// indentation rules, the keywords, then the command names and the class names of the console
// engine and of the level engine (an engine that is null lists nothing). Nothing happens when the
// file cannot be opened. Returns whether it was written.
bool WriteSyntaxWordFile(const char* path, const CScript* console, const CScript* level);

}  // namespace zq
